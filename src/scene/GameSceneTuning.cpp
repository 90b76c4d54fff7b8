#include "scene/GameSceneTuning.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/DataFile.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr int MAX_BODY_COUNT = 1000;  // segments are objects made at load
constexpr int MAX_POOL = 200;         // pools are objects made at load
constexpr int MAX_POST_ROWS = 1000;   // posts are objects made at load
// The ranges below are about sanity, not taste: each leaves generous room around any
// value a designer might try, and shuts out what would hang, flood or break the game
// (a lane change thousands of units long, a pool of millions, a zero period).
constexpr float MAX_DISTANCE = 100.0f;  // world units, for lengths along or across the track
constexpr float MAX_SIZE = 10.0f;       // world units, for the size of one thing
constexpr float MAX_SECONDS = 600.0f;
constexpr float MAX_SPEED = 200.0f;     // units per second
constexpr float MAX_TANGENT = 1000.0f;
constexpr float MAX_CURVE_VALUE = 100.0f;

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string RangeText(float lo, float hi) { return "must be from " + Number(lo) + " to " + Number(hi); }

// Reads a value and checks it lies in [lo, hi]; a value that could not be read gets one
// message, not a second one for its range.
bool Num(const DataFile::Node& node, const char* field, float& out, float lo, float hi) {
    if (!node.Read(field, out)) return false;
    if (out >= lo && out <= hi) return true;
    node.AddError(field, RangeText(lo, hi) + ", got " + Number(out));
    return false;
}

bool Num(const DataFile::Node& node, const char* field, int& out, int lo, int hi) {
    if (!node.Read(field, out)) return false;
    if (out >= lo && out <= hi) return true;
    node.AddError(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + std::to_string(out));
    return false;
}

bool Vec(const DataFile::Node& node, const char* field, Vector2& out, float lo, float hi) {
    if (!node.Read(field, out)) return false;
    if (out.x >= lo && out.x <= hi && out.y >= lo && out.y <= hi) return true;
    node.AddError(field, "components " + RangeText(lo, hi));
    return false;
}

bool Keys(const DataFile::Node& node, const char* field, FloatCurve& out) {
    if (!node.Read(field, out)) return false;
    for (const Keyframe& k : out.keys()) {
        if (!(std::fabs(k.time) <= MAX_SECONDS && std::fabs(k.value) <= MAX_CURVE_VALUE)) {
            node.AddError(field, "key times must be within -" + Number(MAX_SECONDS) + " to " + Number(MAX_SECONDS) +
                                     " and values within -" + Number(MAX_CURVE_VALUE) + " to " + Number(MAX_CURVE_VALUE));
            return false;
        }
    }
    return true;
}

void ReadCurve(const DataFile::Node& node, GameSceneTuning::Curve& out) {
    // The bot and the head's tests sample the whole lane change: its length must stay a
    // handful of track lengths.
    Num(node, "end", out.end, 0.1f, MAX_DISTANCE);
    Vec(node, "startTangent", out.startTangent, -MAX_TANGENT, MAX_TANGENT);
    Vec(node, "endTangent", out.endTangent, -MAX_TANGENT, MAX_TANGENT);
}

}  // namespace

float GameSceneTuning::HalfHeight() const { return -(holderZ * std::tan(fieldOfView * 0.5f * DEG_TO_RAD)); }

bool GameSceneTuning::Load(const std::string& path, GameSceneTuning& out, std::string& error) {
    DataFile file;
    if (file.Load(path)) {
        const DataFile::Node cam = file.Object("camera");
        // The camera looks towards +z.
        const bool viewRead = Num(cam, "holderZ", out.holderZ, -MAX_DISTANCE, -0.1f) &
                              Num(cam, "fieldOfView", out.fieldOfView, 5.0f, 150.0f);
        cam.Read("background", out.background);
        Num(cam, "rotationAngle", out.rotationAngle, -90.0f, 90.0f);
        Num(cam, "transitionDuration", out.transitionDuration, 0.01f, MAX_SIZE);
        Num(cam, "cameraOffset", out.cameraOffset, -MAX_DISTANCE, MAX_DISTANCE);
        Num(cam, "killTime", out.killTime, 0.1f, MAX_SECONDS);
        Num(cam, "maxSpeed", out.cameraMaxSpeed, 0.1f, MAX_SPEED);
        Keys(cam, "speedCurveWhenPlayerIsToLose", out.speedCurveWhenPlayerIsToLose);
        Keys(cam, "speedCurveWhenPlayerPassesBlocks", out.speedCurveWhenPlayerPassesBlocks);

        const DataFile::Node player = file.Object("player");
        // The head lands by the sign of the curve's end, so the lanes must lie either side of 0.
        const bool lanesRead = Num(player, "leftPosition", out.leftPosition, -MAX_DISTANCE, MAX_DISTANCE);
        if (Num(player, "rightPosition", out.rightPosition, -MAX_DISTANCE, MAX_DISTANCE) && lanesRead &&
            !(out.leftPosition >= 0.0f && out.rightPosition < 0.0f)) {
            player.AddError("leftPosition", "and rightPosition must satisfy leftPosition >= 0 > rightPosition");
        }
        Num(player, "transitionPeriod", out.transitionPeriod, 0.01f, MAX_SIZE);
        Num(player, "startY", out.startY, -MAX_DISTANCE, MAX_DISTANCE);
        Num(player, "headRadius", out.headRadius, 0.01f, MAX_SIZE);
        player.Read("headColor", out.headColor);
        Num(player, "numberSize", out.numberSize, 0.01f, MAX_SIZE);
        const DataFile::Node curves = player.Object("curves");
        ReadCurve(curves.Object("normal"), out.normalCurve);
        ReadCurve(curves.Object("combo"), out.comboCurve);

        const DataFile::Node speed = file.Object("speed");
        Num(speed, "maxSpeed", out.maxSpeed, 0.0f, MAX_SPEED);
        Num(speed, "initialSpeed", out.initialSpeed, 0.01f, MAX_SPEED);
        Num(speed, "defaultAcceleration", out.defaultAcceleration, 0.0f, MAX_SPEED);
        Num(speed, "timeWithInertia", out.timeWithInertia, 0.0f, MAX_SECONDS);
        Num(speed, "decelerationDuration", out.decelerationDuration, 0.001f, MAX_SECONDS);

        const DataFile::Node body = file.Object("body");
        Num(body, "maxBodyCount", out.maxBodyCount, 1, MAX_BODY_COUNT);
        // The trail holds distanceBetweenBodyParts / interpolationStep points per segment.
        const bool stepRead = Num(body, "interpolationStep", out.interpolationStep, 0.01f, MAX_SIZE);
        if (Num(body, "distanceBetweenBodyParts", out.distanceBetweenBodyParts, 0.01f, MAX_SIZE) && stepRead &&
            out.distanceBetweenBodyParts < out.interpolationStep) {
            body.AddError("distanceBetweenBodyParts", "must be at least interpolationStep");
        }
        Num(body, "segmentRadius", out.segmentRadius, 0.01f, MAX_SIZE);
        body.Read("color", out.bodyColor);

        const DataFile::Node warning = file.Object("warning");
        Num(warning, "offsetY", out.warningOffsetY, -MAX_DISTANCE, MAX_DISTANCE);
        Num(warning, "belowHolder", out.warningBelowHolder, -MAX_DISTANCE, MAX_DISTANCE);
        Vec(warning, "size", out.warningSize, 0.0f, MAX_DISTANCE);
        warning.Read("color", out.warningColor);

        const DataFile::Node track = file.Object("track");
        Num(track, "halfWidth", out.trackHalfWidth, 0.1f, MAX_DISTANCE);
        track.Read("floorColors", out.floorColors);
        track.Read("laneColor", out.laneColor);
        track.Read("postColors", out.postColors);
        if (Num(track, "postSpacing", out.postSpacing, 0.1f, MAX_DISTANCE) && viewRead &&
            out.HalfHeight() * 4.0f / out.postSpacing > static_cast<float>(MAX_POST_ROWS)) {
            track.AddError("postSpacing", "is too small for the camera's view: more than " + std::to_string(MAX_POST_ROWS) +
                                              " rows of posts");
        }
        if (track.valid() && out.postColors.empty()) track.AddError("postColors", "must name at least one colour");
        if (track.valid() && out.floorColors.empty()) track.AddError("floorColors", "must name at least one colour");

        const DataFile::Node blocks = file.Object("blocks");
        GameSceneTuning::Blocks& b = out.blocks;
        // A wave moves six blocks on each side of the hit one; a shorter line would move
        // some blocks twice.
        Num(blocks, "count", b.count, 12, MAX_POOL);
        const bool sizeRead = Num(blocks, "size", b.size, 0.1f, MAX_SIZE);
        if (Num(blocks, "spacing", b.spacing, 0.1f, 2.0f * MAX_SIZE) && sizeRead && b.size >= b.spacing) {
            blocks.AddError("size", "must be less than spacing (the gaps are the perfect transitions)");
        }
        if (Num(blocks, "colliderSize", b.colliderSize, 0.01f, MAX_SIZE) && sizeRead && b.colliderSize > b.size) {
            blocks.AddError("colliderSize", "must be at most size");
        }
        Num(blocks, "numberSize", b.numberSize, 0.01f, MAX_SIZE);
        blocks.Read("numberColor", b.numberColor);
        Num(blocks, "maxDistanceFromCamera", b.maxDistanceFromCamera, 0.1f, 10.0f * MAX_DISTANCE);
        Num(blocks, "turnDuration", b.turnDuration, 0.01f, MAX_SIZE);
        blocks.Read("green", b.green);
        blocks.Read("yellow", b.yellow);
        blocks.Read("red", b.red);
        Keys(blocks, "waveCurve", b.waveCurve);
        Num(blocks, "comboThreshold", b.comboThreshold, 0.0f, MAX_SECONDS);
        // Particles are made per explosion, twice as many for a combo.
        Num(blocks, "explosionParticles", b.explosionParticles, 0, 500);
        Num(blocks, "perfectScore", b.perfectScore, 0, 1000000);
        Num(blocks, "frictionParticles", b.frictionParticles, 1, 500);

        const DataFile::Node pickups = file.Object("pickups");
        GameSceneTuning::Pickups& p = out.pickups;
        Num(pickups, "collectibleCount", p.collectibleCount, 1, MAX_POOL);
        Num(pickups, "sideDifficulty", p.sideDifficulty, 0.0f, 100.0f);  // a percentage
        Num(pickups, "collectibleRadius", p.collectibleRadius, 0.01f, MAX_SIZE);
        pickups.Read("collectibleColor", p.collectibleColor);
        pickups.Read("baseColor", p.baseColor);
        pickups.Read("textColor", p.textColor);
        Num(pickups, "pulseScale", p.pulseScale, 0.01f, MAX_SIZE);
        Num(pickups, "pulseDuration", p.pulseDuration, 0.01f, MAX_SIZE);
        Num(pickups, "burstDuration", p.burstDuration, 0.01f, MAX_SIZE);
        Num(pickups, "obstacleCount", p.obstacleCount, 1, MAX_POOL);
        pickups.Read("obstacleColor", p.obstacleColor);
        Num(pickups, "obstacleFade", p.obstacleFade, 0.0f, MAX_SIZE);
        Num(pickups, "warningFade", p.warningFade, 0.0f, MAX_SIZE);
        Num(pickups, "armorHp", p.armorHp, 1, MAX_POOL);
        Num(pickups, "autoBreakerDuration", p.autoBreakerDuration, 0.01f, MAX_SECONDS);
        Num(pickups, "autoBreakerSpeedIncrease", p.autoBreakerSpeedIncrease, 0.0f, MAX_SPEED);
        pickups.Read("armorColor", p.armorColor);
        pickups.Read("autoBreakerColor", p.autoBreakerColor);
    }
    error = file.FormatErrors();
    // The level table and the skins live beside the scene file.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string levelsPath = folder + "levels.json";
    std::string levelsError;
    const bool levelsOk = LevelData::LoadTable(levelsPath, out.levels, levelsError);
    if (!levelsOk) error += (error.empty() ? "" : "\n") + levelsError;
    std::string skinsError;
    const bool skinsOk = SkinCatalogue::Load(folder + "skins.json", out.skins, skinsError);
    if (!skinsOk) error += (error.empty() ? "" : "\n") + skinsError;
    return file.ok() && levelsOk && skinsOk;
}
