#include "scene/GameSceneTuning.h"

#include <cmath>
#include <utility>

#include "platform/DataFile.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr int MAX_BODY_COUNT = 1000;  // segments are objects made at load
constexpr int MAX_POOL = 200;         // pools are objects made at load

void ReadCurve(const DataFile::Node& node, GameSceneTuning::Curve& out) {
    node.Read("end", out.end);
    node.Read("startTangent", out.startTangent);
    node.Read("endTangent", out.endTangent);
    if (node.valid() && out.end <= 0.0f) node.AddError("end", "must be positive");
}

void Positive(const DataFile::Node& node, const char* field, float value) {
    if (node.valid() && !(value > 0.0f)) node.AddError(field, "must be positive");
}

}  // namespace

float GameSceneTuning::HalfHeight() const { return -(holderZ * std::tan(fieldOfView * 0.5f * DEG_TO_RAD)); }

bool GameSceneTuning::Load(const std::string& path, GameSceneTuning& out, std::string& error) {
    DataFile file;
    if (file.Load(path)) {
        const DataFile::Node cam = file.Object("camera");
        cam.Read("holderZ", out.holderZ);
        cam.Read("fieldOfView", out.fieldOfView);
        cam.Read("background", out.background);
        cam.Read("rotationAngle", out.rotationAngle);
        cam.Read("transitionDuration", out.transitionDuration);
        cam.Read("cameraOffset", out.cameraOffset);
        cam.Read("killTime", out.killTime);
        cam.Read("maxSpeed", out.cameraMaxSpeed);
        cam.Read("speedCurveWhenPlayerIsToLose", out.speedCurveWhenPlayerIsToLose);
        cam.Read("speedCurveWhenPlayerPassesBlocks", out.speedCurveWhenPlayerPassesBlocks);
        if (cam.valid() && !(out.holderZ < 0.0f)) cam.AddError("holderZ", "must be negative (the camera looks towards +z)");
        if (cam.valid() && !(out.fieldOfView > 1.0f && out.fieldOfView < 179.0f)) cam.AddError("fieldOfView", "must be in (1, 179) degrees");
        Positive(cam, "transitionDuration", out.transitionDuration);
        Positive(cam, "killTime", out.killTime);
        Positive(cam, "maxSpeed", out.cameraMaxSpeed);

        const DataFile::Node player = file.Object("player");
        player.Read("leftPosition", out.leftPosition);
        player.Read("rightPosition", out.rightPosition);
        player.Read("transitionPeriod", out.transitionPeriod);
        player.Read("startY", out.startY);
        player.Read("headRadius", out.headRadius);
        player.Read("headColor", out.headColor);
        player.Read("numberSize", out.numberSize);
        const DataFile::Node curves = player.Object("curves");
        ReadCurve(curves.Object("normal"), out.normalCurve);
        ReadCurve(curves.Object("combo"), out.comboCurve);
        // The head lands by the sign of the curve's end, so the lanes must lie either side of 0.
        if (player.valid() && !(out.leftPosition >= 0.0f && out.rightPosition < 0.0f)) {
            player.AddError("leftPosition", "and rightPosition must satisfy leftPosition >= 0 > rightPosition");
        }
        Positive(player, "transitionPeriod", out.transitionPeriod);
        Positive(player, "headRadius", out.headRadius);
        Positive(player, "numberSize", out.numberSize);

        const DataFile::Node speed = file.Object("speed");
        speed.Read("maxSpeed", out.maxSpeed);
        speed.Read("initialSpeed", out.initialSpeed);
        speed.Read("defaultAcceleration", out.defaultAcceleration);
        speed.Read("timeWithInertia", out.timeWithInertia);
        speed.Read("decelerationDuration", out.decelerationDuration);
        Positive(speed, "initialSpeed", out.initialSpeed);
        Positive(speed, "decelerationDuration", out.decelerationDuration);

        const DataFile::Node body = file.Object("body");
        body.Read("maxBodyCount", out.maxBodyCount);
        body.Read("interpolationStep", out.interpolationStep);
        body.Read("distanceBetweenBodyParts", out.distanceBetweenBodyParts);
        body.Read("segmentRadius", out.segmentRadius);
        body.Read("color", out.bodyColor);
        if (body.valid() && (out.maxBodyCount < 1 || out.maxBodyCount > MAX_BODY_COUNT)) {
            body.AddError("maxBodyCount", "must be from 1 to " + std::to_string(MAX_BODY_COUNT));
        }
        Positive(body, "segmentRadius", out.segmentRadius);
        Positive(body, "interpolationStep", out.interpolationStep);
        if (body.valid() && out.distanceBetweenBodyParts < out.interpolationStep) {
            body.AddError("distanceBetweenBodyParts", "must be at least interpolationStep");
        }

        const DataFile::Node warning = file.Object("warning");
        warning.Read("offsetY", out.warningOffsetY);
        warning.Read("belowHolder", out.warningBelowHolder);
        warning.Read("size", out.warningSize);
        warning.Read("color", out.warningColor);

        const DataFile::Node track = file.Object("track");
        track.Read("halfWidth", out.trackHalfWidth);
        track.Read("floorColors", out.floorColors);
        track.Read("laneColor", out.laneColor);
        track.Read("postColors", out.postColors);
        track.Read("postSpacing", out.postSpacing);
        Positive(track, "postSpacing", out.postSpacing);
        if (track.valid() && out.postColors.empty()) track.AddError("postColors", "must name at least one colour");
        if (track.valid() && out.floorColors.empty()) track.AddError("floorColors", "must name at least one colour");

        const DataFile::Node blocks = file.Object("blocks");
        GameSceneTuning::Blocks& b = out.blocks;
        blocks.Read("count", b.count);
        blocks.Read("spacing", b.spacing);
        blocks.Read("size", b.size);
        blocks.Read("colliderSize", b.colliderSize);
        blocks.Read("numberSize", b.numberSize);
        blocks.Read("numberColor", b.numberColor);
        blocks.Read("maxDistanceFromCamera", b.maxDistanceFromCamera);
        blocks.Read("turnDuration", b.turnDuration);
        blocks.Read("green", b.green);
        blocks.Read("yellow", b.yellow);
        blocks.Read("red", b.red);
        blocks.Read("waveCurve", b.waveCurve);
        blocks.Read("comboThreshold", b.comboThreshold);
        blocks.Read("explosionParticles", b.explosionParticles);
        blocks.Read("perfectScore", b.perfectScore);
        blocks.Read("frictionParticles", b.frictionParticles);
        // A wave moves six blocks on each side of the hit one; a shorter line would move
        // some blocks twice.
        if (blocks.valid() && (b.count < 12 || b.count > MAX_POOL)) blocks.AddError("count", "must be from 12 to " + std::to_string(MAX_POOL));
        if (blocks.valid() && b.frictionParticles < 1) blocks.AddError("frictionParticles", "must be at least 1");
        Positive(blocks, "spacing", b.spacing);
        Positive(blocks, "size", b.size);
        if (blocks.valid() && b.size >= b.spacing) blocks.AddError("size", "must be less than spacing (the gaps are the perfect transitions)");
        Positive(blocks, "colliderSize", b.colliderSize);
        if (blocks.valid() && b.colliderSize > b.size) blocks.AddError("colliderSize", "must be at most size");

        const DataFile::Node pickups = file.Object("pickups");
        GameSceneTuning::Pickups& p = out.pickups;
        pickups.Read("collectibleCount", p.collectibleCount);
        pickups.Read("sideDifficulty", p.sideDifficulty);
        pickups.Read("collectibleRadius", p.collectibleRadius);
        pickups.Read("collectibleColor", p.collectibleColor);
        pickups.Read("baseColor", p.baseColor);
        pickups.Read("textColor", p.textColor);
        pickups.Read("pulseScale", p.pulseScale);
        pickups.Read("pulseDuration", p.pulseDuration);
        pickups.Read("burstDuration", p.burstDuration);
        pickups.Read("obstacleCount", p.obstacleCount);
        pickups.Read("obstacleColor", p.obstacleColor);
        pickups.Read("obstacleFade", p.obstacleFade);
        pickups.Read("warningFade", p.warningFade);
        pickups.Read("armorHp", p.armorHp);
        pickups.Read("autoBreakerDuration", p.autoBreakerDuration);
        pickups.Read("autoBreakerSpeedIncrease", p.autoBreakerSpeedIncrease);
        pickups.Read("armorColor", p.armorColor);
        pickups.Read("autoBreakerColor", p.autoBreakerColor);
        for (auto [field, n] : {std::pair{"collectibleCount", p.collectibleCount}, std::pair{"obstacleCount", p.obstacleCount},
                                std::pair{"armorHp", p.armorHp}}) {
            if (pickups.valid() && (n < 1 || n > MAX_POOL)) pickups.AddError(field, "must be from 1 to " + std::to_string(MAX_POOL));
        }
        Positive(pickups, "collectibleRadius", p.collectibleRadius);

    }
    error = file.FormatErrors();
    // The level table lives beside the scene file.
    const std::size_t slash = path.find_last_of('/');
    const std::string levelsPath = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "levels.json";
    std::string levelsError;
    const bool levelsOk = LevelData::LoadTable(levelsPath, out.levels, levelsError);
    if (!levelsOk) error += (error.empty() ? "" : "\n") + levelsError;
    return file.ok() && levelsOk;
}
