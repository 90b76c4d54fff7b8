// The house creatives the ad network fills from: DIR/inventory.json checked entry by entry
// (a bad entry is skipped with a log line naming it) and re-read when it changes, keeping
// the last good list when an edit does not parse. AdNetwork asks for the current list on
// every request; any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileWatch.h"

class AdInventory {
public:
    // Larger inventory files and pictures are refused; the game caps pictures at 16 MiB.
    static constexpr std::size_t MAX_FILE_BYTES = 1 << 20;
    static constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{16} << 20;
    // Longest id, placement or picture name; names travel in addresses and queries.
    static constexpr std::size_t MAX_NAME_LENGTH = 64;
    static constexpr std::size_t MAX_TEXT_LENGTH = 512;
    // A rewarded video's length in seconds; the game refuses fills outside this range.
    static constexpr double MIN_DURATION = 1.0;
    static constexpr double MAX_DURATION = 60.0;

    struct Creative {
        std::string id;
        std::vector<std::string> formats;     // of interstitial, rewarded, banner, native
        std::vector<std::string> placements;  // native only; empty: every placement
        std::string title, body, cta;
        std::string background, accent;       // "#RRGGBB"
        double duration = 5.0;                // seconds a rewarded video runs
        std::string picture;                  // a plain file name in the folder
        double weight = 1.0;                  // relative chance among the eligible

        bool HasFormat(const std::string& format) const;
        bool ServesPlacement(const std::string& tag) const;
    };
    using List = std::shared_ptr<const std::vector<Creative>>;

    explicit AdInventory(std::string dir);

    // The first read; false with a message when the file is missing or does not parse.
    bool Load(std::string& error);
    // The creatives in force, after re-reading inventory.json if it changed.
    List Current();
    const std::string& dir() const { return _dir; }

    static bool IsKnownFormat(const std::string& format);
    // A file or id name: [A-Za-z0-9._-], 1..MAX_NAME_LENGTH bytes, not starting with a dot.
    static bool IsPlainName(const std::string& name);
    // "image/png" or "image/jpeg" from a picture's first bytes; null for anything else.
    static const char* PictureType(const std::string& bytes);
    // The type of a picture file in dir, checked for size and signature; null when unusable.
    static const char* PictureFileType(const std::string& dir, const std::string& name, std::string& why);

private:
    bool Read(std::vector<Creative>& out, std::string& error) const;

    std::string _dir;
    std::mutex _lock;
    FileWatch _watch;
    List _current;
};
