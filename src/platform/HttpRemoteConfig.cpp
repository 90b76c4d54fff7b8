#include "platform/HttpRemoteConfig.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/DataFile.h"
#include "platform/DataFolder.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace {

constexpr auto POLL = std::chrono::milliseconds(5);
// The client enforces the time-out; this margin only guards against one that never ends.
constexpr long WAIT_MARGIN_MS = 2000;
constexpr const char* CANCELLED = "cancelled: the remote config is shutting down";

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

}  // namespace

HttpRemoteConfig::HttpRemoteConfig() : HttpRemoteConfig(Settings{}) {}
HttpRemoteConfig::HttpRemoteConfig(Settings settings) : _settings(std::move(settings)) { LoadKept(); }

HttpRemoteConfig::~HttpRemoteConfig() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

void HttpRemoteConfig::SetDefaults(const std::vector<std::pair<std::string, double>>& defaults) {
    std::lock_guard lock(_mutex);
    for (const auto& [key, value] : defaults) _defaults[key] = NumberText(value);
}

void HttpRemoteConfig::FetchAsync(double /*cacheExpirationSeconds*/, FetchCompletion completion) {
    IHttpClient* http = _settings.http ? _settings.http : &HttpClient::Default();
    std::lock_guard lock(_mutex);
    // While stopping (a completion run by the destructor asks again) the worker is still
    // there and cancels what is queued.
    _queue.push_back({std::move(completion), http});
    if (!_worker.joinable() && !_stopping) _worker = std::thread([this] { Run(); });
    _wake.notify_all();
}

void HttpRemoteConfig::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_stopping) break;
        Pending next = std::move(_queue.front());
        _queue.erase(_queue.begin());
        lock.unlock();
        std::string message;
        const FetchStatus status = FetchOnce(*next.http, message);
        if (next.completion) next.completion(status, message);
        lock.lock();
    }
    // A cancelled completion may queue another fetch: it is cancelled in turn.
    while (!_queue.empty()) {
        Pending next = std::move(_queue.front());
        _queue.erase(_queue.begin());
        lock.unlock();
        if (next.completion) next.completion(FetchStatus::Cancelled, CANCELLED);
        lock.lock();
    }
}

FetchStatus HttpRemoteConfig::FetchOnce(IHttpClient& http, std::string& message) {
    HttpRequest request;
    request.url = "http://" + _settings.host + "/config";
    request.timeoutMs = _settings.timeoutMs;
    request.maxResponseBytes = MAX_ANSWER_BYTES;
    const std::string url = request.url;
    std::shared_ptr<HttpTransfer> transfer = http.Send(std::move(request));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_settings.timeoutMs + WAIT_MARGIN_MS);
    {
        std::unique_lock lock(_mutex);
        while (!transfer->done()) {
            if (_stopping) {
                message = CANCELLED;
                return FetchStatus::Cancelled;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                message = "GET " + url + ": no answer in time";
                return FetchStatus::Failure;
            }
            _wake.wait_for(lock, POLL);
        }
    }

    const HttpResponse& response = transfer->response();
    if (response.outcome != HttpOutcome::Success) {
        message = "GET " + url + ": " + (response.error.empty() ? "failed" : response.error);
        // A server that answers wrongly is worth a line even where the log is off; no
        // server at all (offline runs) is not.
        if (response.outcome == HttpOutcome::HttpError) Log::Error("HttpRemoteConfig: %s", message.c_str());
        return FetchStatus::Failure;
    }
    Values values;
    std::string error;
    if (!ParseValues(response.body, values, error)) {
        message = "GET " + url + ": " + error;
        Log::Error("HttpRemoteConfig: %s; nothing fetched", message.c_str());
        return FetchStatus::Failure;
    }
    message = "fetched " + std::to_string(values.size()) + " values";
    std::lock_guard lock(_mutex);
    _fetched = std::move(values);
    _hasFetched = true;
    return FetchStatus::Success;
}

bool HttpRemoteConfig::ActivateFetched() {
    // Held across the write, so that the file ends with the last activation's values.
    std::lock_guard keeping(_keepMutex);
    Values kept;
    {
        std::lock_guard lock(_mutex);
        if (!_hasFetched) return false;
        _activated = std::move(_fetched);
        _fetched.clear();
        _hasFetched = false;
        kept = _activated;
    }
    Keep(kept);
    return true;
}

ConfigValue HttpRemoteConfig::GetValue(const std::string& key) const {
    std::lock_guard lock(_mutex);
    if (auto it = _activated.find(key); it != _activated.end()) return ConfigValue(it->second, ConfigValue::Source::Remote);
    if (auto it = _defaults.find(key); it != _defaults.end()) return ConfigValue(it->second, ConfigValue::Source::Default);
    return ConfigValue();
}

bool HttpRemoteConfig::ParseValues(const std::string& text, Values& out, std::string& error) {
    nlohmann::json json;
    if (!DataFile::ParseJson(text, json, error)) return false;
    if (!json.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    if (json.size() > MAX_KEYS) {
        error = "more than " + std::to_string(MAX_KEYS) + " keys";
        return false;
    }
    Values values;
    for (const auto& [key, value] : json.items()) {
        if (key.size() > MAX_KEY_BYTES) {
            error = "a key is longer than " + std::to_string(MAX_KEY_BYTES) + " bytes";
            return false;
        }
        if (value.is_number() && std::isfinite(value.get<double>())) {
            values[key] = value.dump();
        } else if (value.is_string() && value.get_ref<const std::string&>().size() <= MAX_TEXT_BYTES) {
            values[key] = value.get<std::string>();
        } else {
            error = "the value of '" + key + "' is neither a number nor a text of at most " +
                    std::to_string(MAX_TEXT_BYTES) + " bytes";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

void HttpRemoteConfig::LoadKept() {
    if (_settings.folder.empty()) return;
    const std::string path = _settings.folder + "/" + FILE_NAME;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing kept yet
    std::string text;
    text.resize(MAX_ANSWER_BYTES + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string error;
    Values values;
    if (text.size() > MAX_ANSWER_BYTES) {
        error = "larger than " + std::to_string(MAX_ANSWER_BYTES) + " bytes";
    } else if (ParseValues(text, values, error)) {
        std::lock_guard lock(_mutex);
        _activated = std::move(values);
        return;
    }
    Log::Error("HttpRemoteConfig: ignoring the kept values in '%s': %s", path.c_str(), error.c_str());
}

void HttpRemoteConfig::Keep(const Values& values) const {
    if (_settings.folder.empty()) return;
    std::string error;
    if (!DataFolder::Ensure(_settings.folder, &error)) {
        Log::Error("HttpRemoteConfig: cannot keep the activated values: %s", error.c_str());
        return;
    }
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values) json[key] = value;
    // Outside text may hold bytes that are not UTF-8; replace them rather than throw.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    // Written beside the file and renamed over it, so a crash leaves the old or the new.
    const std::string path = _settings.folder + "/" + FILE_NAME;
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(this));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            ::unlink(temp.c_str());
            Log::Error("HttpRemoteConfig: cannot write '%s'", temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        Log::Error("HttpRemoteConfig: cannot replace '%s'", path.c_str());
    }
}
