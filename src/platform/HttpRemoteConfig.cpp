#include "platform/HttpRemoteConfig.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <version>

#include <nlohmann/json.hpp>

#include "platform/DataFile.h"
#include "platform/DataFolder.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace {

// The client enforces the time-out; this margin only guards against one that never ends.
constexpr long WAIT_MARGIN_MS = 2000;
constexpr const char* CANCELLED = "cancelled: the remote config is shutting down";

}  // namespace

HttpRemoteConfig::HttpRemoteConfig() : HttpRemoteConfig(Settings{}) {}
HttpRemoteConfig::HttpRemoteConfig(Settings settings) : _settings(std::move(settings)), _jobs(_settings.mode) {
    LoadKept();
}

HttpRemoteConfig::~HttpRemoteConfig() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _jobs.Stop();
    // A cancelled completion may queue another fetch: it is cancelled in turn.
    std::unique_lock lock(_mutex);
    while (!_queue.empty()) {
        Pending next = std::move(_queue.front());
        _queue.erase(_queue.begin());
        lock.unlock();
        if (next.completion) next.completion(FetchStatus::Cancelled, CANCELLED);
        lock.lock();
    }
}

void HttpRemoteConfig::SetDefaults(const std::vector<std::pair<std::string, double>>& defaults) {
    std::lock_guard lock(_mutex);
    for (const auto& [key, value] : defaults) _defaults[key] = NumberText(value);
}

void HttpRemoteConfig::FetchAsync(double /*cacheExpirationSeconds*/, FetchCompletion completion) {
    IHttpClient* http = _settings.http ? _settings.http : &HttpClient::Default();
    {
        std::lock_guard lock(_mutex);
        _queue.push_back({std::move(completion), http});
        // While stopping (a completion run by the destructor asks again) the destructor
        // cancels what is queued.
        if (_stopping) return;
    }
    _jobs.Post([this] { return RunNext(); });
}

Job<> HttpRemoteConfig::RunNext() {
    Pending next;
    {
        std::lock_guard lock(_mutex);
        if (_queue.empty()) co_return;
        next = std::move(_queue.front());
        _queue.erase(_queue.begin());
    }
    std::string message;
    const FetchStatus status = co_await FetchOnce(*next.http, message);
    if (next.completion) next.completion(status, message);
}

Job<FetchStatus> HttpRemoteConfig::FetchOnce(IHttpClient& http, std::string& message) {
    HttpRequest request;
    request.url = "http://" + _settings.host + "/config";
    request.timeoutMs = _settings.timeoutMs;
    request.maxResponseBytes = MAX_ANSWER_BYTES;
    const std::string url = request.url;
    const std::shared_ptr<HttpTransfer> transfer = http.Send(std::move(request));

    const auto waited =
        co_await JobQueue::Wait(transfer, std::chrono::milliseconds(_settings.timeoutMs + WAIT_MARGIN_MS));
    if (waited == JobQueue::WaitResult::Stopped) {
        message = CANCELLED;
        co_return FetchStatus::Cancelled;
    }
    if (waited == JobQueue::WaitResult::TimedOut) {
        message = "GET " + url + ": no answer in time";
        co_return FetchStatus::Failure;
    }

    const HttpResponse& response = transfer->response();
    if (response.outcome != HttpOutcome::Success) {
        message = "GET " + url + ": " + (response.error.empty() ? "failed" : response.error);
        // A server that answers wrongly is worth a line even where the log is off; no
        // server at all (offline runs) is not.
        if (response.outcome == HttpOutcome::HttpError) Log::Error("HttpRemoteConfig: %s", message.c_str());
        co_return FetchStatus::Failure;
    }
    Values values;
    std::string error;
    if (!ParseValues(response.body, values, error)) {
        message = "GET " + url + ": " + error;
        Log::Error("HttpRemoteConfig: %s; nothing fetched", message.c_str());
        co_return FetchStatus::Failure;
    }
    message = "fetched " + std::to_string(values.size()) + " values";
    {
        std::lock_guard lock(_mutex);
        _fetched = std::move(values);
        _hasFetched = true;
    }
    co_return FetchStatus::Success;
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

// Libraries without <charconv> for doubles (the web's) declare them deleted: only the
// preprocessor can keep the calls out.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::string HttpRemoteConfig::NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

bool HttpRemoteConfig::ReadNumber(std::string_view text, double& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin < end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
    out = value;
    return true;
}
#else
std::string HttpRemoteConfig::NumberText(double value) { return PortableNumberText(value); }
bool HttpRemoteConfig::ReadNumber(std::string_view text, double& out) { return PortableReadNumber(text, out); }
#endif

std::string HttpRemoteConfig::PortableNumberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back exactly ("%.17e" always does)...
    char sci[64];
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(sci, sizeof(sci), "%.*e", precision, value);
        if (std::strtod(sci, nullptr) == value) break;
    }
    // ...split into sign, digits and exponent...
    std::string_view text(sci);
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    const int count = static_cast<int>(digits.size());
    // ...then written out fixed or in scientific notation, whichever is shorter (fixed on
    // a tie), as std::to_chars writes them.
    std::string fixed;
    if (exponent >= count - 1) {
        // A whole number is written with all its digits, exact, not the shortest ones
        // padded with zeros (both read back the same).
        char whole[400];
        std::snprintf(whole, sizeof(whole), "%.0f", std::fabs(value));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (count > 1) scientific += "." + digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof(exponentText), "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exponentText;
    const std::string& shorter = scientific.size() < fixed.size() ? scientific : fixed;
    return negative ? "-" + shorter : shorter;
}

bool HttpRemoteConfig::PortableReadNumber(std::string_view text, double& out) {
    // strtod would also take hex, "inf", "nan" and leading spaces: only the characters of
    // a decimal number pass. The game never sets a locale, so the point is '.'.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed) return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    // Too small even for a subnormal is out of range, as from_chars has it.
    if (errno == ERANGE && value == 0.0) return false;
    out = value;
    return true;
}
