#include "RemoteConfigFile.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

RemoteConfigFile::RemoteConfigFile(std::string path) : _watch(std::move(path)) {}

bool RemoteConfigFile::Parse(const std::string& text, std::string& out, std::string& error) const {
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded()) return error = _watch.path() + " is not valid JSON", false;
    if (!doc.is_object()) return error = _watch.path() + " is not a JSON object", false;
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const bool usable = it->is_number() || it->is_string();
        if (it.key().empty() || it.key().size() > MAX_KEY_LENGTH || !usable) {
            Log::Error("pelmora-server: remote config key \"%s\" left out: %s", it.key().c_str(),
                       usable ? "bad key" : "the value is neither a number nor a text");
            continue;
        }
        values[it.key()] = *it;
    }
    out = values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return true;
}

bool RemoteConfigFile::Read(std::string& out, std::string& error) const {
    std::string text;
    return FileWatch::Read(_watch.path(), MAX_FILE_BYTES, text, error) && Parse(text, out, error);
}

bool RemoteConfigFile::Load(std::string& error) {
    std::lock_guard<std::mutex> guard(_lock);
    _watch.Changed();
    return Read(_json, error);
}

std::string RemoteConfigFile::CurrentJson() {
    std::lock_guard<std::mutex> guard(_lock);
    if (_watch.Changed()) {
        std::string json, error;
        if (Read(json, error)) {
            Log::Info("pelmora-server: remote config re-read");
            _json = std::move(json);
        } else {
            Log::Error("pelmora-server: %s; keeping the last good remote config", error.c_str());
        }
    }
    return _json;
}
