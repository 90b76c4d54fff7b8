// Seeds the leaderboard with made-up accounts for --demo-players: display names (some
// with accented letters), countries, scores and levels, each account with its avatar.
// main() calls it once before serving; seeding again reuses the same names.
#pragma once

#include <string>

#include "IdentityStore.h"
#include "LeaderboardStore.h"

class DemoPlayers {
public:
    static constexpr int MAX_COUNT = 1000;

    // The i-th demo name (0 <= i < MAX_COUNT); the same on every run.
    static std::string Name(int i);

    // Makes the first count demo accounts that do not exist yet, each with a score.
    // Existing demo accounts keep theirs; a name a real player holds is left alone.
    // The number of accounts made, or -1 with a message on a database failure.
    static int Seed(IdentityStore& identity, LeaderboardStore& board, int count, std::string& error);
};
