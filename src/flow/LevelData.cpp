#include "flow/LevelData.h"

#include <cmath>
#include <iterator>

namespace {

// Table order; one of the two members is set.
struct Field {
    const char* name;
    int LevelData::* i;
    float LevelData::* f;
};

constexpr Field I(const char* name, int LevelData::* m) { return {name, m, nullptr}; }
constexpr Field F(const char* name, float LevelData::* m) { return {name, nullptr, m}; }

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
static_assert(std::size(FIELDS) == LevelData::FIELD_COUNT);

// Range checks on values that were read; each failure is one message on its field.
class Checker {
public:
    explicit Checker(const DataFile::Node& row) : _row(row) {}
    bool ok() const { return _ok; }

    void Fail(const char* field, const char* problem) {
        _row.AddError(field, problem);
        _ok = false;
    }
    void Positive(const char* field, float v) {
        if (!(v > 0.0f)) Fail(field, "must be positive");
    }
    void NonNegative(const char* field, float v) {
        if (!(v >= 0.0f)) Fail(field, "must not be negative");
    }
    void Percent(const char* field, float v) {
        if (!(v >= 0.0f && v <= 100.0f)) Fail(field, "must be a percentage from 0 to 100");
    }
    void Fraction(const char* field, float v) {
        if (!(v >= 0.0f && v <= 1.0f)) Fail(field, "must be a fraction from 0 to 1");
    }
    void NotBelow(const char* field, float v, float lower, const char* problem) {
        if (v < lower) Fail(field, problem);
    }

private:
    const DataFile::Node& _row;
    bool _ok = true;
};

bool Check(const DataFile::Node& row, const LevelData& d) {
    Checker c(row);
    if (d.targetHpForLevelUp < 1) c.Fail("targetHpForLevelUp", "must be at least 1");
    c.Positive("levelMinDurationInSeconds", d.levelMinDurationInSeconds);
    // A kill time of 0 would make the camera's pursuit speed infinite.
    c.Positive("cameraKillTime", d.cameraKillTime);
    c.Positive("cameraMaxSpeed", d.cameraMaxSpeed);
    c.Positive("playerInitialSpeed", d.playerInitialSpeed);
    c.NotBelow("playerMaxSpeed", d.playerMaxSpeed, d.playerInitialSpeed, "must not be below playerInitialSpeed");
    c.NonNegative("playerDefaultAcceleration", d.playerDefaultAcceleration);
    c.NonNegative("playerTimeWithInertiaInSeconds", d.playerTimeWithInertiaInSeconds);
    c.Positive("playerDecelerationDurationInSeconds", d.playerDecelerationDurationInSeconds);
    c.Percent("easyBlockProbability", d.easyBlockProbability);
    c.NonNegative("easyBlockAndPlayerLiveCountRatio", d.easyBlockAndPlayerLiveCountRatio);
    c.Percent("blockNoiseProbability", d.blockNoiseProbability);
    c.Percent("blockNoiseRangePercent", d.blockNoiseRangePercent);
    c.Percent("blockNoiseLowerBoundProbability", d.blockNoiseLowerBoundProbability);
    if (d.blockHpRelativeRange < 0) c.Fail("blockHpRelativeRange", "must not be negative");
    c.NonNegative("obstacleMinPeriodInSeconds", d.obstacleMinPeriodInSeconds);
    c.NotBelow("obstacleMaxPeriodInSeconds", d.obstacleMaxPeriodInSeconds, d.obstacleMinPeriodInSeconds,
               "must not be below obstacleMinPeriodInSeconds");
    c.Fraction("obstacleLaneProbabilityForPlayer", d.obstacleLaneProbabilityForPlayer);
    c.NonNegative("obstacleTimeoutToShowWarning", d.obstacleTimeoutToShowWarning);
    c.NonNegative("obstacleWarningDuration", d.obstacleWarningDuration);
    c.NonNegative("collectiblePeriodInSeconds", d.collectiblePeriodInSeconds);
    c.NonNegative("collectibleMinDeltaPeriodInSeconds", d.collectibleMinDeltaPeriodInSeconds);
    c.NotBelow("collectibleMaxDeltaPeriodInSeconds", d.collectibleMaxDeltaPeriodInSeconds,
               d.collectibleMinDeltaPeriodInSeconds, "must not be below collectibleMinDeltaPeriodInSeconds");
    c.NonNegative("collectibleHpIncrement", d.collectibleHpIncrement);
    c.Percent("collectibleNoiseProbability", d.collectibleNoiseProbability);
    c.Percent("collectibleNoiseRangePercent", d.collectibleNoiseRangePercent);
    c.Percent("collectibleNoiseLowerBoundProbability", d.collectibleNoiseLowerBoundProbability);
    c.NonNegative("powerUpPeriodInSeconds", d.powerUpPeriodInSeconds);
    c.NonNegative("powerUpMinDeltaPeriodInSeconds", d.powerUpMinDeltaPeriodInSeconds);
    c.NotBelow("powerUpMaxDeltaPeriodInSeconds", d.powerUpMaxDeltaPeriodInSeconds, d.powerUpMinDeltaPeriodInSeconds,
               "must not be below powerUpMinDeltaPeriodInSeconds");
    return c.ok();
}

}  // namespace

const std::vector<std::string_view>& LevelData::FieldNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const Field& f : FIELDS) out.emplace_back(f.name);
        return out;
    }();
    return names;
}

bool LevelData::Read(const DataFile::Node& row, LevelData& out) {
    if (!row.valid()) return false;
    if (!row.IsObject()) {
        row.AddError("", "must be an object of the 32 level values");
        return false;
    }
    LevelData d;
    bool ok = true;
    for (const Field& f : FIELDS) {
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
    std::vector<LevelData> table(static_cast<std::size_t>(rows.size()));
    bool ok = true;
    for (int k = 0; k < rows.size(); ++k) {
        ok = Read(rows.At(k), table[static_cast<std::size_t>(k)]) && ok;
    }
    if (!ok) return false;
    out = std::move(table);
    return true;
}

namespace {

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
    DataFile file;
    const bool loaded = file.Load(path);
    return ReadLoaded(file, loaded, out, error);
}

bool LevelData::ParseTable(std::string_view text, std::string name, std::vector<LevelData>& out, std::string& error) {
    DataFile file;
    const bool loaded = file.Parse(text, std::move(name));
    return ReadLoaded(file, loaded, out, error);
}
