// The list of skins from assets/skins.json, checked as it loads: each entry's challenge
// kind and a ready ChallengeItem with its materials and shop icon. The scene build loads
// it with the tuning; the shop builder makes one entry per skin from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFile.h"
#include "progression/ChallengeItem.h"
#include "scene/SkinLooks.h"

class SkinCatalogue {
public:
    // Which counter the entry's challenge component follows. Videos: a skin won only by
    // rewarded videos; its entry follows the games played towards a goal never reached.
    enum class ChallengeKind { PlayedGames, CompletedLevels, SessionScore, Videos };

    struct Entry {
        ChallengeKind kind = ChallengeKind::PlayedGames;
        ChallengeItem item;
        SkinLooks::Look body;
        SkinLooks::Look head;
    };

    // False with every problem in error, each naming the file, the entry and the field;
    // out is left unchanged then.
    static bool Load(const std::string& path, SkinCatalogue& out, std::string& error);
    // The same from text, with name standing for the file in messages.
    static bool Parse(std::string_view text, std::string name, SkinCatalogue& out, std::string& error);

    // In id order: entries()[k] is skin k + 1, entries()[0] the default skin.
    const std::vector<Entry>& entries() const { return _entries; }
    bool empty() const { return _entries.empty(); }
    // The skin with this id, or null.
    const Entry* Find(int id) const;

    // "playedGames", "completedLevels", "sessionScore", "videos".
    static const char* KindName(ChallengeKind kind);

    static constexpr int MAX_GOAL = 1000000;
    static constexpr int MAX_VIDEOS = 20;

private:
    static bool Read(DataFile& file, SkinCatalogue& out);

    std::vector<Entry> _entries;
};
