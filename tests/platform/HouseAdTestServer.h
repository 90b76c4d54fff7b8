// A scripted stand-in for the ad routes of pelmora-server on 127.0.0.1: the fill answer,
// the picture and the status are set per test, and every fill request and event post
// is recorded. Shared by the house-ad and cross-promotion SDK tests.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/LoopbackServer.h"

// Runs a loopback HTTP server with four routes whose answers come from plain members, so a test
// can change them between requests. Handlers run on the server's threads while the test thread
// reads and writes the same members, so both sides go through one mutex. A fill request is
// recorded first, then optionally held at a gate, then answered; posted events are stored as
// strings for tests to poll. Small helpers build the PNG and JSON to serve and sort lists for
// comparison.
inline std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class HouseAdTestServer {
public:
    static constexpr const char* FILL_ID = "0123456789abcdef0123456789abcdef";

    // A w x h PNG of one colour.
    static std::string Png(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return {};
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, r, g, b, 255));
        std::vector<char> buffer(1 << 20);
        SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        // The last argument 0 leaves the stream open, because SDL_RWtell below still needs its
        // position: the number of bytes written, which cuts the 1 MiB buffer down to the PNG.
        const bool saved = IMG_SavePNG_RW(surface, rw, 0) == 0;
        const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
        SDL_RWclose(rw);
        SDL_FreeSurface(surface);
        return saved ? std::string(buffer.data(), size) : std::string();
    }

    // The server's fill answer for a format.
    static nlohmann::json Fill(const std::string& format, float duration = 5.0f) {
        return {{"fill", true},
                {"id", FILL_ID},
                {"format", format},
                {"adapter", "HouseAdapter"},
                {"creative",
                 {{"id", "skins-neon"},
                  {"title", "Neon skins are here"},
                  {"body", "Unlock glowing snakes by finishing challenges."},
                  {"cta", "See the skins"},
                  {"link", "/ads/landing/skins-neon"},
                  {"background", "#20233A"},
                  {"accent", "#FF5A7A"},
                  {"duration", duration},
                  {"picture", "/ads/media/pic.png"}}}};
    }

    HouseAdTestServer() {
        // Set before the server starts, so no handler can be reading it yet.
        picture = Png(48, 32, 40, 200, 120);
        auto& http = server.http();
        http.Get("/ads/fill", [this](const httplib::Request& req, httplib::Response& res) {
            Gate* gate = nullptr;
            {
                std::lock_guard lock(mutex);
                fillQueries.push_back(req.params.count("format") ? req.get_param_value("format") : "");
                placements.push_back(req.get_param_value("placement"));
                apps.push_back(req.get_param_value("app"));
                // The pointer is copied so the wait happens with the mutex released; holding it
                // would block the test's own locks and the other routes.
                gate = fillGate;
            }
            if (gate) gate->Wait(std::chrono::seconds(10));
            // Locked again only after the wait, so a held request is answered with the body and
            // status current at that moment.
            std::lock_guard lock(mutex);
            res.status = fillStatus;
            res.set_content(fillBody, "application/json");
        });
        http.Get("/ads/media/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = pictureStatus;
            res.set_content(picture, "image/png");
        });
        http.Get("/ads/status", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = statusCode;
            res.set_content(statusBody, "application/json");
        });
        http.Post("/ads/event", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Stored as fill id, colon, event, for example FILL_ID + ":impression".
            events.push_back(req.get_param_value("fill") + ":" + req.get_param_value("event"));
            res.set_content(R"({"ok":true})", "application/json");
        });
        server.Start();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }

    // Leaving out the status puts it back to 200, even after an earlier error status.
    void SetFill(std::string body, int status = 200) {
        std::lock_guard lock(mutex);
        fillBody = std::move(body);
        fillStatus = status;
    }
    void SetPicture(std::string bytes, int status = 200) {
        std::lock_guard lock(mutex);
        picture = std::move(bytes);
        pictureStatus = status;
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    // Waits (wall clock) until n events are recorded.
    std::vector<std::string> WaitForEvents(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        // On timeout the caller gets what has arrived so far, which may be fewer than n. The lock
        // is taken per poll and not during the sleep, so the handler can add events.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Events().size() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Events();
    }

    // Events are fire and forget, each on its own connection: they may land in any order.
    std::vector<std::string> WaitForEventsSorted(std::size_t n) {
        std::vector<std::string> events = WaitForEvents(n);
        std::sort(events.begin(), events.end());
        return events;
    }

    // Guards the members below except server. It is not recursive: a test that holds it must not
    // call Events() or the setters.
    std::mutex mutex;
    std::string fillBody = Fill("interstitial").dump();
    int fillStatus = 200;
    std::string picture;
    int pictureStatus = 200;
    std::string statusBody = R"({"ok":true,"formats":["interstitial","rewarded","banner","native"],"placements":["game_over"]})";
    int statusCode = 200;
    // Not owned; null means fills are answered at once. The gate must outlive a request waiting on
    // it.
    Gate* fillGate = nullptr;
    std::vector<std::string> fillQueries, placements, apps, events;
    // Declared last so it is destroyed first, while the mutex and strings its handlers use still
    // exist.
    LoopbackServer server;
};
