/*
 * Checks the remote configuration and rewrites it as compact JSON. Read loads the watched file and
 * hands its text to Parse, which also works alone on text from elsewhere. A bad document fails as
 * a whole, while a bad entry is just dropped.
 */
#include "RemoteConfigFile.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

RemoteConfigFile::RemoteConfigFile(std::string path) : _watch(std::move(path)) {}

bool RemoteConfigFile::Parse(const std::string& text, const std::string& origin, std::string& json, std::string& error) {
    if (text.size() > MAX_FILE_BYTES) return error = origin + " is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes", false;
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. The
    // ordered type keeps the keys in file order.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded()) return error = origin + " is not valid JSON", false;
    if (!doc.is_object()) return error = origin + " is not a JSON object", false;
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const bool usable = it->is_number() || it->is_string();
        if (it.key().empty() || it.key().size() > MAX_KEY_LENGTH || !usable) {
            Log::Error("pelmora-server: remote config key \"%s\" left out: %s", it.key().c_str(),
                       usable ? "bad key" : "the value is neither a number nor a text");
            continue;
        }
        // For example, {"a":1,"b":true,"c":"x"} comes out as {"a":1,"c":"x"}.
        values[it.key()] = *it;
    }
    json = values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return true;
}

bool RemoteConfigFile::Read(std::string& json, std::string& error) const {
    std::string text;
    return FileWatch::Read(_watch.path(), MAX_FILE_BYTES, text, error) && Parse(text, _watch.path(), json, error);
}
