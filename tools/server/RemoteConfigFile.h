// The remote configuration served at /config: a JSON object of key to number or text read
// from the operator's file and re-read when it changes. An edit that does not parse keeps
// the last good values (and says why in the log). AdNetwork asks on every request; any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "FileWatch.h"

class RemoteConfigFile {
public:
    // The game reads at most 64 KiB of answer.
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_KEY_LENGTH = 128;

    explicit RemoteConfigFile(std::string path);

    // The first read; false with a message when the file is missing or does not parse.
    bool Load(std::string& error);
    // The values in force as compact JSON in file order, after re-reading a changed file.
    std::string CurrentJson();

private:
    // Checks text; on success out is the compact JSON to serve. Values other than numbers
    // and texts, and over-long keys, are left out with a log line.
    bool Parse(const std::string& text, std::string& out, std::string& error) const;
    bool Read(std::string& out, std::string& error) const;

    std::mutex _lock;
    FileWatch _watch;
    std::string _json = "{}";
};
