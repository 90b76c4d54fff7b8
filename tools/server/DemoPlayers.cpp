#include "DemoPlayers.h"

#include <cmath>
#include <cstdint>

#include "platform/Log.h"

namespace {

constexpr const char* FIRST[] = {
    "Léa",    "Lukas",  "Sofía",   "Mateo",  "Zoë",     "Noah",   "Inès",    "Björn",  "Amélie", "João",
    "Chloé",  "Emil",   "Lucía",   "Tomás",  "Anaïs",   "Oskar",  "Mia",     "Rafael", "Élodie", "Jonas",
    "Ana",    "Søren",  "Hannah",  "André",  "Marta",   "Leon",   "Renée",   "Diego",  "Greta",  "Nicolás",
    "Yuki",   "Ingrid", "Felipe",  "Maëlle", "Arjun",   "Clara",  "Jürgen",  "Priya",  "Hugo",   "Agnès",
    "Kemal",  "Olga",   "Benoît",  "Laila",  "Stefan",  "Noémie", "Pedro",   "Aiko",   "Mikael", "Frida",
};
constexpr const char* LAST[] = {
    "Müller", "Silva",  "Dubois", "García", "Novák",  "Rossi",  "Jensen", "Kowalski", "Pérez", "Smith",
    "Nagy",   "Costa",  "Weber",  "Lefèvre", "Santos", "Ivanova", "Bauer", "Moreau",  "Öztürk", "Kim",
    "Haas",   "Núñez",  "Berg",   "Fontaine", "Sato",
};
constexpr const char* COUNTRIES[] = {
    "Germany", "Brazil", "France", "Spain", "Italy", "United States", "Japan", "Poland", "Sweden",
    "Mexico", "Portugal", "Canada", "India", "Turkey", "Denmark", "Argentina", "Austria", "Czechia",
    "Netherlands", "South Korea", "United Kingdom", "Hungary", "Norway", "Chile",
};
constexpr int FIRST_COUNT = sizeof FIRST / sizeof FIRST[0];
constexpr int LAST_COUNT = sizeof LAST / sizeof LAST[0];
constexpr int COUNTRY_COUNT = sizeof COUNTRIES / sizeof COUNTRIES[0];
static_assert(FIRST_COUNT * LAST_COUNT >= DemoPlayers::MAX_COUNT, "every demo name is distinct");

// A fraction in [0, 1) from the name's hash, so a name always gets the same numbers.
double Fraction(const std::string& hashHex, int slot) {
    return static_cast<double>(std::stoul(hashHex.substr(static_cast<std::size_t>(slot) * 6, 6), nullptr, 16)) / 16777216.0;
}

}  // namespace

std::string DemoPlayers::Name(int i) {
    return std::string(FIRST[i % FIRST_COUNT]) + " " + LAST[(i / FIRST_COUNT + i) % LAST_COUNT];
}

int DemoPlayers::Seed(IdentityStore& identity, LeaderboardStore& board, int count, std::string& error) {
    int made = 0;
    for (int i = 0; i < count && i < MAX_COUNT; ++i) {
        const std::string name = Name(i);
        IdentityStore::Account account;
        bool demo = false;
        IdentityStore::Result found = identity.FindByName(name, account, demo);
        if (found == IdentityStore::Result::Ok && !demo) {
            Log::Info("pelmora-server: demo name '%s' belongs to a player; skipped", name.c_str());
            continue;
        }
        if (found == IdentityStore::Result::Missing) {
            found = identity.Create(name, true, account, nullptr, nullptr);
            if (found == IdentityStore::Result::Ok) ++made;
        }
        if (found != IdentityStore::Result::Ok) {
            error = "cannot seed the demo players";
            return -1;
        }
        // Scores spread evenly on a log scale from 30 to 5000; the level grows with the score.
        const std::string hash = IdentityStore::Sha256Hex(name);
        const double spread = Fraction(hash, 0);
        const int grade = static_cast<int>(std::lround(30.0 * std::exp(spread * std::log(5000.0 / 30.0))));
        int level = 1 + static_cast<int>(std::lround(spread * 40 + Fraction(hash, 1) * 8)) - 4;
        level = level < 1 ? 1 : (level > 45 ? 45 : level);
        const char* country = COUNTRIES[static_cast<int>(Fraction(hash, 2) * COUNTRY_COUNT)];
        // The stored best wins over an equal or lower grade, so seeding again changes nothing.
        if (board.Upload(account.userId, grade, std::to_string(level), country) < 1) {
            error = "cannot seed the demo players' scores";
            return -1;
        }
    }
    return made;
}
