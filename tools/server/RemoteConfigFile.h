// The operator's remote-configuration file: a JSON object of key to number or text, checked
// and written out compact in file order. ConfigCache imports it into the database when it
// changes; the same check is applied to what comes back from the database.
#pragma once

#include <cstddef>
#include <string>

#include "FileWatch.h"

class RemoteConfigFile {
public:
    // The game reads at most 64 KiB of answer.
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_KEY_LENGTH = 128;

    explicit RemoteConfigFile(std::string path);

    // Reads and checks the file; on success json is the compact JSON to serve. False with a
    // message when it is missing, too large, does not parse or is not an object.
    bool Read(std::string& json, std::string& error) const;
    // True the first time and whenever the file changed since the last call; the caller locks.
    bool Changed() { return _watch.Changed(); }
    const std::string& path() const { return _watch.path(); }

    // Checks text named origin in messages. Values other than numbers and texts, and empty
    // or over-long keys, are left out with a log line.
    static bool Parse(const std::string& text, const std::string& origin, std::string& json, std::string& error);

private:
    FileWatch _watch;
};
