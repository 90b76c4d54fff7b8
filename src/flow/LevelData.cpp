/*
 * Turns the level table of a data file into LevelData rows, all or nothing: the caller's table is
 * replaced only when the whole table is good. LoadTable and ParseTable differ only in where the
 * text comes from; both go on through ReadLoaded to ReadTable, which calls Read for each row. Read
 * walks the FIELDS table to fill a local row, then hands it to Check for the range checks.
 * Problems are recorded on the nodes of the DataFile instead of ending the work at the first one,
 * so a failed load can report many together.
 */
#include "flow/LevelData.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <iterator>

namespace {

// Table order; one of the two members is set.
struct Field {
    // The key in the row object and the name used in messages. Check repeats these strings by
    // hand, so a renamed field changes in both places.
    const char* name;
    // Pointers to members, not addresses, so one constant table serves any LevelData. Read applies
    // them as d.*f.i or d.*f.f; a null i means the field is a float.
    int LevelData::* i;
    float LevelData::* f;
};

constexpr Field I(const char* name, int LevelData::* m) { return {name, m, nullptr}; }
constexpr Field F(const char* name, float LevelData::* m) { return {name, nullptr, m}; }

// Read and FieldNames follow this order, so missing values are met in it too. A new value needs a
// member in LevelData, an entry here, a higher FIELD_COUNT and, if it has a range, a line in
// Check.
constexpr Field FIELDS[] = {
    I("levelIndex", &LevelData::levelIndex),
    I("targetHpForLevelUp", &LevelData::targetHpForLevelUp),
    F("levelMinDurationInSeconds", &LevelData::levelMinDurationInSeconds),
    F("cameraKillTime", &LevelData::cameraKillTime),
    F("cameraMaxSpeed", &LevelData::cameraMaxSpeed),
    F("playerInitialSpeed", &LevelData::playerInitialSpeed),
    F("playerMaxSpeed", &LevelData::playerMaxSpeed),
    F("playerDefaultAcceleration", &LevelData::playerDefaultAcceleration),
    F("playerTimeWithInertiaInSeconds", &LevelData::playerTimeWithInertiaInSeconds),
    F("playerDecelerationDurationInSeconds", &LevelData::playerDecelerationDurationInSeconds),
    F("easyBlockProbability", &LevelData::easyBlockProbability),
    F("easyBlockAndPlayerLiveCountRatio", &LevelData::easyBlockAndPlayerLiveCountRatio),
    F("blockNoiseProbability", &LevelData::blockNoiseProbability),
    F("blockNoiseRangePercent", &LevelData::blockNoiseRangePercent),
    F("blockNoiseLowerBoundProbability", &LevelData::blockNoiseLowerBoundProbability),
    I("blockHpRelativeRange", &LevelData::blockHpRelativeRange),
    F("blockHpDifficulty", &LevelData::blockHpDifficulty),
    F("obstacleMinPeriodInSeconds", &LevelData::obstacleMinPeriodInSeconds),
    F("obstacleMaxPeriodInSeconds", &LevelData::obstacleMaxPeriodInSeconds),
    F("obstacleLaneProbabilityForPlayer", &LevelData::obstacleLaneProbabilityForPlayer),
    F("obstacleTimeoutToShowWarning", &LevelData::obstacleTimeoutToShowWarning),
    F("obstacleWarningDuration", &LevelData::obstacleWarningDuration),
    F("collectiblePeriodInSeconds", &LevelData::collectiblePeriodInSeconds),
    F("collectibleMinDeltaPeriodInSeconds", &LevelData::collectibleMinDeltaPeriodInSeconds),
    F("collectibleMaxDeltaPeriodInSeconds", &LevelData::collectibleMaxDeltaPeriodInSeconds),
    F("collectibleHpIncrement", &LevelData::collectibleHpIncrement),
    F("collectibleNoiseProbability", &LevelData::collectibleNoiseProbability),
    F("collectibleNoiseRangePercent", &LevelData::collectibleNoiseRangePercent),
    F("collectibleNoiseLowerBoundProbability", &LevelData::collectibleNoiseLowerBoundProbability),
    F("powerUpPeriodInSeconds", &LevelData::powerUpPeriodInSeconds),
    F("powerUpMinDeltaPeriodInSeconds", &LevelData::powerUpMinDeltaPeriodInSeconds),
    F("powerUpMaxDeltaPeriodInSeconds", &LevelData::powerUpMaxDeltaPeriodInSeconds),
};
// Stops the build when an entry is added or dropped without changing FIELD_COUNT; it compares
// counts, not names.
static_assert(std::size(FIELDS) == LevelData::FIELD_COUNT);

// The bounds are about sanity, not taste: generous room around any row a designer might
// write, while shutting out what would overflow the block and HP arithmetic or stall the
// timers (a year-long level, a camera a million units a second).
constexpr float MAX_SECONDS = 3600.0f;
// Also the ceiling for playerDefaultAcceleration.
constexpr float MAX_SPEED = 200.0f;  // units per second
constexpr int MAX_HP = 100000;        // targets, block ranges: far from overflowing an int

// Range checks on values that were read; each failure is one message on its field.
class Checker {
public:
    // Keeps a reference, so the row must outlive the Checker; Check makes one on its stack for a
    // single row.
    explicit Checker(const DataFile::Node& row) : _row(row) {}
    bool ok() const { return _ok; }

    // Lowers _ok and lets the caller go on, so checks after a failure still run and add their own
    // messages.
    void Fail(const char* field, const std::string& problem) {
        _row.AddError(field, problem);
        _ok = false;
    }
    // Both ends are allowed. NaN compares false with everything: it slips past v < lo and is
    // caught by !(v <= hi), where v > hi would miss it.
    void In(const char* field, float v, float lo, float hi) {
        if (v < lo) {
            Fail(field, lo == 0.0f ? std::string("must not be negative") : "must be at least " + Text(lo));
        } else if (!(v <= hi)) {
            Fail(field, "must be at most " + Text(hi) + ", got " + Text(v));
        }
    }
    // An int has no NaN, so plain comparisons do. Value and limits must all be ints here and all
    // floats above; a mix makes the call ambiguous.
    void In(const char* field, int v, int lo, int hi) {
        if (v < lo) {
            Fail(field, lo == 0 ? std::string("must not be negative") : "must be at least " + std::to_string(lo));
        } else if (v > hi) {
            Fail(field, "must be at most " + std::to_string(hi) + ", got " + std::to_string(v));
        }
    }
    // Above 0 and at most hi.
    void Positive(const char* field, float v, float hi) {
        // Written as a negation so that NaN is refused along with 0 and negative values.
        if (!(v > 0.0f)) {
            Fail(field, "must be positive");
        } else if (!(v <= hi)) {
            Fail(field, "must be at most " + Text(hi) + ", got " + Text(v));
        }
    }
    void Percent(const char* field, float v) {
        if (!(v >= 0.0f && v <= 100.0f)) Fail(field, "must be a percentage from 0 to 100");
    }
    void Fraction(const char* field, float v) {
        if (!(v >= 0.0f && v <= 1.0f)) Fail(field, "must be a fraction from 0 to 1");
    }
    // Compares two values of the same row; equal ones pass. NaN on either side passes too, so both
    // values also need a range check of their own.
    void NotBelow(const char* field, float v, float lower, const char* problem) {
        if (v < lower) Fail(field, problem);
    }

private:
    // %g drops trailing zeros: 0.1f prints as 0.1, where std::to_string would give 0.100000. Six
    // significant digits always fit in the buffer.
    static std::string Text(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    const DataFile::Node& _row;
    bool _ok = true;
};

// Runs all the checks even after a failure, so a row with three bad values gets at least three
// messages. levelIndex has no check: it is informational, and the row's place in the table picks
// the level.
bool Check(const DataFile::Node& row, const LevelData& d) {
    Checker c(row);
    c.In("targetHpForLevelUp", d.targetHpForLevelUp, 1, MAX_HP);
    c.Positive("levelMinDurationInSeconds", d.levelMinDurationInSeconds, MAX_SECONDS);
    // A kill time near 0 would make the camera's pursuit speed infinite.
    c.In("cameraKillTime", d.cameraKillTime, 0.1f, MAX_SECONDS);
    c.Positive("cameraMaxSpeed", d.cameraMaxSpeed, MAX_SPEED);
    c.Positive("playerInitialSpeed", d.playerInitialSpeed, MAX_SPEED);
    // With playerInitialSpeed 3, a playerMaxSpeed of 2 fails here but lies within 0 to MAX_SPEED,
    // so it gets one message; -1 fails both checks and gets two.
    c.NotBelow("playerMaxSpeed", d.playerMaxSpeed, d.playerInitialSpeed, "must not be below playerInitialSpeed");
    c.In("playerMaxSpeed", d.playerMaxSpeed, 0.0f, MAX_SPEED);
    c.In("playerDefaultAcceleration", d.playerDefaultAcceleration, 0.0f, MAX_SPEED);
    c.In("playerTimeWithInertiaInSeconds", d.playerTimeWithInertiaInSeconds, 0.0f, MAX_SECONDS);
    c.Positive("playerDecelerationDurationInSeconds", d.playerDecelerationDurationInSeconds, MAX_SECONDS);
    c.Percent("easyBlockProbability", d.easyBlockProbability);
    // Same range as a percentage, but this is a ratio, so it goes through In for the wording of
    // its message.
    c.In("easyBlockAndPlayerLiveCountRatio", d.easyBlockAndPlayerLiveCountRatio, 0.0f, 100.0f);
    c.Percent("blockNoiseProbability", d.blockNoiseProbability);
    c.Percent("blockNoiseRangePercent", d.blockNoiseRangePercent);
    c.Percent("blockNoiseLowerBoundProbability", d.blockNoiseLowerBoundProbability);
    c.In("blockHpRelativeRange", d.blockHpRelativeRange, 0, MAX_HP);
    // The one checked range that reaches below 0.
    c.In("blockHpDifficulty", d.blockHpDifficulty, -1000.0f, 1000.0f);
    c.In("obstacleMinPeriodInSeconds", d.obstacleMinPeriodInSeconds, 0.0f, MAX_SECONDS);
    c.NotBelow("obstacleMaxPeriodInSeconds", d.obstacleMaxPeriodInSeconds, d.obstacleMinPeriodInSeconds,
               "must not be below obstacleMinPeriodInSeconds");
    c.In("obstacleMaxPeriodInSeconds", d.obstacleMaxPeriodInSeconds, 0.0f, MAX_SECONDS);
    // Unlike the other probabilities this is a fraction: one half is 0.5 here and 50 there, and a
    // 50 here is refused.
    c.Fraction("obstacleLaneProbabilityForPlayer", d.obstacleLaneProbabilityForPlayer);
    c.In("obstacleTimeoutToShowWarning", d.obstacleTimeoutToShowWarning, 0.0f, MAX_SECONDS);
    c.In("obstacleWarningDuration", d.obstacleWarningDuration, 0.0f, MAX_SECONDS);
    c.In("collectiblePeriodInSeconds", d.collectiblePeriodInSeconds, 0.0f, MAX_SECONDS);
    c.In("collectibleMinDeltaPeriodInSeconds", d.collectibleMinDeltaPeriodInSeconds, 0.0f, MAX_SECONDS);
    c.NotBelow("collectibleMaxDeltaPeriodInSeconds", d.collectibleMaxDeltaPeriodInSeconds,
               d.collectibleMinDeltaPeriodInSeconds, "must not be below collectibleMinDeltaPeriodInSeconds");
    c.In("collectibleMaxDeltaPeriodInSeconds", d.collectibleMaxDeltaPeriodInSeconds, 0.0f, MAX_SECONDS);
    // Without the cast the limit would be an int beside two floats, and the compiler could not
    // choose between the two In overloads.
    c.In("collectibleHpIncrement", d.collectibleHpIncrement, 0.0f, static_cast<float>(MAX_HP));
    c.Percent("collectibleNoiseProbability", d.collectibleNoiseProbability);
    c.Percent("collectibleNoiseRangePercent", d.collectibleNoiseRangePercent);
    c.Percent("collectibleNoiseLowerBoundProbability", d.collectibleNoiseLowerBoundProbability);
    c.In("powerUpPeriodInSeconds", d.powerUpPeriodInSeconds, 0.0f, MAX_SECONDS);
    c.In("powerUpMinDeltaPeriodInSeconds", d.powerUpMinDeltaPeriodInSeconds, 0.0f, MAX_SECONDS);
    c.NotBelow("powerUpMaxDeltaPeriodInSeconds", d.powerUpMaxDeltaPeriodInSeconds, d.powerUpMinDeltaPeriodInSeconds,
               "must not be below powerUpMinDeltaPeriodInSeconds");
    c.In("powerUpMaxDeltaPeriodInSeconds", d.powerUpMaxDeltaPeriodInSeconds, 0.0f, MAX_SECONDS);
    return c.ok();
}

}  // namespace

const std::vector<std::string_view>& LevelData::FieldNames() {
    // Built on the first call and shared afterwards. The views point at the string literals in
    // FIELDS, so they stay valid for the whole run.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const Field& f : FIELDS) out.emplace_back(f.name);
        return out;
    }();
    return names;
}

bool LevelData::Read(const DataFile::Node& row, LevelData& out) {
    // An invalid node gets no message here; the result alone tells the caller.
    if (!row.valid()) return false;
    if (!row.IsObject()) {
        // The count is typed out in the text, so it has to be changed along with FIELD_COUNT.
        row.AddError("", "must be an object of the 32 level values");
        return false;
    }
    // A local row, so that a failed read leaves out as it was.
    LevelData d;
    bool ok = true;
    for (const Field& f : FIELDS) {
        // The read stands to the left of && ok. The other way round, the first failure would skip
        // the later reads and their messages.
        ok = (f.i ? row.Read(f.name, d.*f.i) : row.Read(f.name, d.*f.f)) && ok;
    }
    // Range checks only on a complete row: a missing value would be reported twice.
    if (!ok || !Check(row, d)) return false;
    out = d;
    return true;
}

bool LevelData::ReadTable(const DataFile::Node& node, std::string_view field, std::vector<LevelData>& out) {
    const DataFile::Node rows = node.Array(field);
    if (!rows.valid()) return false;
    if (rows.size() == 0) {
        node.AddError(field, "is empty: the level table needs at least one row");
        return false;
    }
    // Sized up front so that row k of the file lands at index k, the level index it serves.
    std::vector<LevelData> table(static_cast<std::size_t>(rows.size()));
    bool ok = true;
    for (int k = 0; k < rows.size(); ++k) {
        // As in Read, the call comes before && ok so that rows after a bad one are still read and
        // reported.
        ok = Read(rows.At(k), table[static_cast<std::size_t>(k)]) && ok;
    }
    if (!ok) return false;
    out = std::move(table);
    return true;
}

namespace {

// Either fills out and clears error, or leaves out alone and fills error. The tests run left to
// right: a file that failed to load is not searched for levels, and file.ok() comes last so that
// errors recorded while reading count too.
bool ReadLoaded(DataFile& file, bool loaded, std::vector<LevelData>& out, std::string& error) {
    std::vector<LevelData> table;
    if (loaded && LevelData::ReadTable(file.root(), "levels", table) && file.ok()) {
        out = std::move(table);
        error.clear();
        return true;
    }
    error = file.FormatErrors();
    return false;
}

}  // namespace

bool LevelData::LoadTable(const std::string& path, std::vector<LevelData>& out, std::string& error) {
    // The DataFile lives only for this call; the rows hold plain numbers, so nothing in out refers
    // back to it.
    DataFile file;
    const bool loaded = file.Load(path);
    return ReadLoaded(file, loaded, out, error);
}

bool LevelData::ParseTable(std::string_view text, std::string name, std::vector<LevelData>& out, std::string& error) {
    DataFile file;
    const bool loaded = file.Parse(text, std::move(name));
    return ReadLoaded(file, loaded, out, error);
}
