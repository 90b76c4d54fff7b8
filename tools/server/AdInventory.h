// The house-ad folder as an operator writes it: DIR/inventory.json checked entry by entry (a
// bad entry is skipped with a log line naming it) and the PNG and JPEG pictures beside it.
// ConfigCache imports what Read returns into the database and watches the file; the entry
// rules here also check what comes back from the database.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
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
        std::string picture;                  // a plain picture name
        double weight = 1.0;                  // relative chance among the eligible

        bool HasFormat(const std::string& format) const;
        bool ServesPlacement(const std::string& tag) const;
    };
    using List = std::shared_ptr<const std::vector<Creative>>;

    struct Picture {
        std::string name;
        std::string type;  // "image/png" or "image/jpeg"
        std::string bytes;
    };
    // Everything the folder holds that the network serves.
    struct Contents {
        std::vector<Creative> creatives;
        std::vector<Picture> pictures;  // every picture file of the folder, by name
    };
    // A picture's type by name, or null with why it cannot be used.
    using PictureLookup = std::function<const char*(const std::string& name, std::string& why)>;

    explicit AdInventory(std::string dir);

    // Reads the folder; false with a message when inventory.json cannot be read, does not
    // parse or has no "creatives" list.
    bool Read(Contents& out, std::string& error) const;
    // True the first time and whenever inventory.json changed since the last call; the
    // caller locks.
    bool Changed() { return _watch.Changed(); }
    const std::string& dir() const { return _dir; }

    // Checks one entry (from the file, or rebuilt from the database) against the rules;
    // false with the reason it is skipped. name is how log lines call it.
    static bool ReadEntry(const nlohmann::json& e, const std::string& name, const PictureLookup& pictures,
                          Creative& out, std::string& why);
    static bool IsKnownFormat(const std::string& format);
    // A file or id name: [A-Za-z0-9._-], 1..MAX_NAME_LENGTH bytes, not starting with a dot.
    static bool IsPlainName(const std::string& name);
    // "image/png" or "image/jpeg" from a picture's first bytes; null for anything else.
    static const char* PictureType(const std::string& bytes);
    // The type of a picture file in dir, checked for size and signature; null when unusable.
    static const char* PictureFileType(const std::string& dir, const std::string& name, std::string& why);

private:
    void ReadPictures(std::vector<Picture>& out) const;

    std::string _dir;
    FileWatch _watch;
};
