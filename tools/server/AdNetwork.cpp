/*
 * Answers the game's ad requests: Route binds each path to a handler that takes plain values and
 * returns an Answer, which Send copies into the HTTP response. HandleFill checks the query, sits
 * out the configured delay, draws a creative by weight and stores the fill; HandleEvent later
 * accepts reports that name a stored fill. Creatives are read as a shared snapshot per call, so a
 * handler works on one consistent list. The delay state and the random generator each have their
 * own lock, so sleeping fills never block a draw.
 */
#include "AdNetwork.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/Log.h"

namespace {

using Json = nlohmann::ordered_json;

AdNetwork::Answer Error(int status, const std::string& message) {
    Json j = Json::object();
    j["error"] = message;
    return {status, j.dump()};
}

// Null means the field is absent, which callers tell apart from a field that is present but empty.
const std::string* Find(const AdNetwork::Fields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

// Names are bounded as well as values, and unknown fields count too. The limit is inclusive: 128
// bytes pass, 129 refuse the whole request.
bool FieldsFit(const AdNetwork::Fields& fields) {
    for (const auto& [name, value] : fields) {
        if (name.size() > AdNetwork::MAX_PARAMETER_LENGTH || value.size() > AdNetwork::MAX_PARAMETER_LENGTH) return false;
    }
    return true;
}

// Works byte by byte in one pass, so an ampersand it has just written is never escaped again.
// UTF-8 text passes through unchanged.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

void Send(httplib::Response& res, const AdNetwork::Answer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
}

}  // namespace

AdNetwork::AdNetwork(ConfigCache& content, AdStore& store, Options options)
    : _content(content), _store(store), _options(options), _random(std::random_device{}()) {}

// Holds the calling worker thread for the fill delay. The stop flag is tested first, so even an
// undelayed fill is refused once Stop has run. wait_for releases the lock while it sleeps, which
// lets other fills enter and be counted: with 24 already asleep, the next one gets Busy at once
// instead of queueing.
AdNetwork::Wait AdNetwork::WaitFillDelay() {
    std::unique_lock<std::mutex> guard(_waitLock);
    if (_stopping) return Wait::Stopping;
    if (_options.fillDelayMs <= 0) return Wait::Done;
    if (_waiting >= MAX_WAITING_FILLS) return Wait::Busy;
    ++_waiting;
    // The predicate guards against spurious wake-ups and is also the result: true means the stop
    // flag ended the wait, false that the full delay passed.
    const bool stopped =
        _wake.wait_for(guard, std::chrono::milliseconds(_options.fillDelayMs), [this] { return _stopping; });
    --_waiting;
    return stopped ? Wait::Stopping : Wait::Done;
}

void AdNetwork::Stop() {
    {
        // The flag must change under the lock. Otherwise a fill that has just tested it and is
        // about to sleep would miss the notification and wait out its whole delay.
        std::lock_guard<std::mutex> guard(_waitLock);
        _stopping = true;
    }
    _wake.notify_all();
}

std::string AdNetwork::NewFillId() {
    // Fill ids are what events name, so they come from the system's random source rather
    // than the fill-rate generator.
    std::random_device source;
    static const char HEX[] = "0123456789abcdef";
    std::string id;
    // Four 32-bit draws of eight digits each make 32 characters. Digits are taken from the low
    // end, so a draw of 0x1234ABCD is written as dcba4321.
    for (int i = 0; i < 4; ++i) {
        unsigned v = source();
        for (int k = 0; k < 8; ++k, v >>= 4) id += HEX[v & 0xF];
    }
    return id;
}

// The query is validated before the delay, so a malformed request is answered at once and takes
// none of the limited waiting places.
AdNetwork::Answer AdNetwork::HandleFill(const Fields& query) {
    if (!FieldsFit(query)) return Error(400, "a parameter is longer than 128 bytes");
    const std::string* format = Find(query, "format");
    if (!format || format->empty()) return Error(400, "missing format");
    if (!AdInventory::IsKnownFormat(*format)) return Error(400, "unknown format");
    const std::string* placement = Find(query, "placement");
    const bool native = *format == "native";
    if (native && (!placement || placement->empty())) return Error(400, "native needs a placement");

    switch (WaitFillDelay()) {
        case Wait::Done: break;
        case Wait::Busy: return Error(503, "too many delayed fills waiting");
        case Wait::Stopping: return Error(503, "server is stopping");
    }

    // Taken after the delay, so the fill uses what is in force now. This shared pointer must live
    // to the end of the method, because eligible and chosen point into its vector.
    const AdInventory::List creatives = _content.Creatives();
    std::vector<const AdInventory::Creative*> eligible;
    double total = 0;
    for (const auto& c : *creatives) {
        // A weight of zero or less takes a creative out of the draw, which also keeps total equal
        // to the sum of the weights walked below.
        if (!c.HasFormat(*format) || c.weight <= 0) continue;
        if (native && !c.ServesPlacement(*placement)) continue;
        eligible.push_back(&c);
        total += c.weight;
    }
    const AdInventory::Creative* chosen = nullptr;
    {
        // The generator changes with each draw and is shared by all worker threads.
        std::lock_guard<std::mutex> guard(_randomLock);
        // The draw is 0 to 99, so a rate of 30 fills on 0 to 29, a rate of 0 never fills and 100
        // always does.
        const bool fills = std::uniform_int_distribution<int>(0, 99)(_random) < _options.fillRatePercent;
        if (fills && !eligible.empty()) {
            // Walks the weights until the pick falls inside one. With weights 1 and 3 the total is
            // 4; a pick of 2.5 is not below 1, becomes 1.5, and lands in the second. chosen is set
            // before the test, so if rounding carries the pick past the end, the last creative
            // still wins.
            double pick = std::uniform_real_distribution<double>(0.0, total)(_random);
            for (const auto* c : eligible) {
                chosen = c;
                if (pick < c->weight) break;
                pick -= c->weight;
            }
        }
    }
    // No fill is a normal outcome with status 200, and nothing is stored for it.
    if (!chosen) return {200, R"({"fill":false,"reason":"no fill"})"};

    AdStore::Fill fill;
    fill.id = NewFillId();
    fill.format = *format;
    const std::string* unit = Find(query, "unit");
    const std::string* app = Find(query, "app");
    fill.unit = unit ? *unit : std::string();
    fill.app = app ? *app : std::string();
    fill.placement = placement ? *placement : std::string();
    fill.creativeId = chosen->id;
    // A fill that is not stored could never have its events accepted.
    if (!_store.AddFill(fill)) return Error(500, "database failure");

    Json creative = Json::object();
    creative["id"] = chosen->id;
    creative["title"] = chosen->title;
    creative["body"] = chosen->body;
    creative["cta"] = chosen->cta;
    creative["link"] = "/ads/landing/" + chosen->id;
    creative["background"] = chosen->background;
    creative["accent"] = chosen->accent;
    creative["duration"] = chosen->duration;
    creative["picture"] = "/ads/media/" + chosen->picture;
    Json j = Json::object();
    j["fill"] = true;
    j["id"] = fill.id;
    j["format"] = *format;
    j["adapter"] = "HouseAdapter";
    j["creative"] = std::move(creative);
    // Invalid UTF-8 in a creative's texts is replaced, where the default setting would throw and
    // lose the answer.
    return {200, j.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

AdNetwork::Answer AdNetwork::HandleMedia(const std::string& name) {
    const ConfigCache::PicturePtr picture = _content.Picture(name);
    if (!picture) return Error(404, "no such picture");
    return {200, picture->bytes, picture->type};
}

// A report without a fill field gets the same 404 as one whose fill id is not stored, and the
// event name is checked before either.
AdNetwork::Answer AdNetwork::HandleEvent(const Fields& form) {
    if (!FieldsFit(form)) return Error(400, "a field is longer than 128 bytes");
    const std::string* event = Find(form, "event");
    static const std::set<std::string> EVENTS = {"impression", "click", "reward", "skip"};
    if (!event || EVENTS.count(*event) == 0) return Error(400, "unknown event");
    const std::string* fill = Find(form, "fill");
    if (!fill) return Error(404, "unknown fill");
    switch (_store.AddEvent(*fill, *event)) {
        case AdStore::EventResult::Stored: return {200, R"({"ok":true})"};
        case AdStore::EventResult::UnknownFill: return Error(404, "unknown fill");
        case AdStore::EventResult::Failed: break;
    }
    return Error(500, "database failure");
}

// Looks through all creatives, not only the eligible ones, so a creative whose weight is zero
// still has its page.
AdNetwork::Answer AdNetwork::HandleLanding(const std::string& creativeId) {
    const AdInventory::List creatives = _content.Creatives();
    for (const auto& c : *creatives) {
        if (c.id != creativeId) continue;
        // Colours are checked #RRGGBB by the inventory; texts are escaped.
        std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(c.title) +
                           "</title></head>\n<body style=\"background:" + c.background +
                           ";color:#FFFFFF;font-family:sans-serif;text-align:center;padding:2em\">\n<h1>" +
                           HtmlEscape(c.title) + "</h1>\n<p>" + HtmlEscape(c.body) + "</p>\n<p><span style=\"background:" +
                           c.accent + ";padding:0.5em 1em;border-radius:0.5em\">" + HtmlEscape(c.cta) +
                           "</span></p>\n<img src=\"/ads/media/" + c.picture +
                           "\" alt=\"\" style=\"max-width:90%;max-height:60vh\">\n</body></html>\n";
        return {200, std::move(html), "text/html; charset=utf-8"};
    }
    return Error(404, "no such creative");
}

AdNetwork::Answer AdNetwork::HandleStatus() {
    const AdInventory::List creatives = _content.Creatives();
    // The set merges placements named by several creatives and sorts them. A native creative that
    // serves every placement has an empty list and adds nothing here.
    std::set<std::string> placements;
    for (const auto& c : *creatives) {
        if (c.HasFormat("native")) placements.insert(c.placements.begin(), c.placements.end());
    }
    Json j = Json::object();
    j["ok"] = true;
    j["formats"] = {"interstitial", "rewarded", "banner", "native"};
    // Set explicitly so that having no placements gives an empty array and not null.
    j["placements"] = Json::array();
    for (const auto& p : placements) j["placements"].push_back(p);
    return {200, j.dump()};
}

AdNetwork::Answer AdNetwork::HandleConfig() { return {200, *_content.RemoteConfig()}; }

// The routes capture this, so the network must outlive the server's handling of requests. httplib
// takes ownership of the pool; with 32 threads and at most 24 held by delays, 8 stay free for
// other work.
void AdNetwork::Route(httplib::Server& server) {
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.Get("/ads/fill", [this](const httplib::Request& req, httplib::Response& res) {
        Send(res, HandleFill(req.params));
    });
    server.Get(R"(/ads/media/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        Send(res, HandleMedia(req.matches[1]));
    });
    server.Post("/ads/event", [this](const httplib::Request& req, httplib::Response& res) {
        // Fields come from the form body only, never from the query.
        Fields form;
        // Compared as a prefix so that a trailing charset parameter is accepted. Any other type
        // leaves the form empty, which HandleEvent refuses as an unknown event.
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
            httplib::detail::parse_query_text(req.body, form);
        }
        Send(res, HandleEvent(form));
    });
    server.Get(R"(/ads/landing/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        Send(res, HandleLanding(req.matches[1]));
    });
    server.Get("/ads/status", [this](const httplib::Request&, httplib::Response& res) { Send(res, HandleStatus()); });
    server.Get("/config", [this](const httplib::Request&, httplib::Response& res) { Send(res, HandleConfig()); });
}
