// Notices that a file the server re-reads while running has changed (AdInventory's
// inventory.json, RemoteConfigFile's values, which ConfigCache then imports), so operators
// edit them without a restart.
// Compares modification time, size and inode with the last look; not thread-safe, the
// owner locks.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

class FileWatch {
public:
    explicit FileWatch(std::string path) : _path(std::move(path)) {}

    // True on the first call and whenever the file differs from the previous call. A missing
    // file is a state of its own: its disappearance is reported once, not on every call.
    bool Changed();
    const std::string& path() const { return _path; }

    // Reads a whole file of at most maxBytes; false with a message otherwise.
    static bool Read(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error);

private:
    struct Stamp {
        bool exists = false;
        long long seconds = 0;
        long long nanoseconds = 0;
        long long size = 0;
        unsigned long long inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::string _path;
    bool _looked = false;
    Stamp _last;
};
