// The game scene's tuning values, read from assets/scene.json and the level table and
// skin catalogue beside it. Every value must be in the file and within its sane range; Load names each problem
// by file and field.
#pragma once

#include <string>
#include <vector>

#include "flow/LevelData.h"
#include "platform/FloatCurve.h"
#include "platform/MathTypes.h"
#include "scene/SkinCatalogue.h"

// The scene's tuning values; every one must be in the file.
struct GameSceneTuning {
    struct Curve {
        float end = 0.0f;  // distance along the track of a lane change
        Vector2 startTangent{0.0f}, endTangent{0.0f};
    };

    // Camera holder and camera.
    float holderZ = 0.0f;
    float fieldOfView = 0.0f;
    Color background;
    float rotationAngle = 0.0f;
    float transitionDuration = 0.0f;
    float cameraOffset = 0.0f;
    float killTime = 0.0f;      // until the level table sets it
    float cameraMaxSpeed = 0.0f;
    FloatCurve speedCurveWhenPlayerIsToLose;
    FloatCurve speedCurveWhenPlayerPassesBlocks;

    // The head.
    float leftPosition = 0.0f, rightPosition = 0.0f;
    float transitionPeriod = 0.0f;
    float startY = 0.0f;  // below the holder, where the head is parked at load
    float headRadius = 0.0f;
    Color headColor;
    float numberSize = 0.0f;
    Curve normalCurve, comboCurve;

    // Speed model defaults until the level table applies.
    float maxSpeed = 0.0f, initialSpeed = 0.0f, defaultAcceleration = 0.0f;
    float timeWithInertia = 0.0f, decelerationDuration = 0.0f;

    // Body.
    int maxBodyCount = 0;
    float interpolationStep = 0.0f, distanceBetweenBodyParts = 0.0f;
    float segmentRadius = 0.0f;
    Color bodyColor;

    // Near-to-lose warning marker, on the holder.
    float warningOffsetY = 0.0f;
    float warningBelowHolder = 0.0f;
    Vector2 warningSize{0.0f};
    Color warningColor;

    // Scenery.
    float trackHalfWidth = 0.0f;
    std::vector<Color> floorColors;  // one at random for each level
    Color laneColor;
    std::vector<Color> postColors;
    float postSpacing = 0.0f;

    // The block line and its effects.
    struct Blocks {
        int count = 0;
        float spacing = 0.0f, size = 0.0f, numberSize = 0.0f;
        float colliderSize = 0.0f;  // edge of the square the head is judged against
        Color numberColor;
        float maxDistanceFromCamera = 0.0f, turnDuration = 0.0f;
        Color green, yellow, red;
        FloatCurve waveCurve;
        float comboThreshold = 0.0f;
        int explosionParticles = 0, perfectScore = 0, frictionParticles = 0;
    } blocks;

    // Collectibles, obstacles and power-ups.
    struct Pickups {
        int collectibleCount = 0;
        float sideDifficulty = 0.0f, collectibleRadius = 0.0f;
        Color collectibleColor, baseColor, textColor;
        float pulseScale = 0.0f, pulseDuration = 0.0f, burstDuration = 0.0f;
        int obstacleCount = 0;
        Color obstacleColor;
        float obstacleFade = 0.0f, warningFade = 0.0f;
        int armorHp = 0;
        float autoBreakerDuration = 0.0f, autoBreakerSpeedIncrease = 0.0f;
        Color armorColor, autoBreakerColor;
    } pickups;

    // The level table (levels.json beside the scene file), row k for level index k.
    std::vector<LevelData> levels;
    // The skins (skins.json beside the scene file), skin 1 first.
    SkinCatalogue skins;

    // Half the visible height at the track's depth.
    float HalfHeight() const;

    // Reads path and the level table beside it. False with every problem in error, each
    // naming the file and the field.
    static bool Load(const std::string& path, GameSceneTuning& out, std::string& error);
};
