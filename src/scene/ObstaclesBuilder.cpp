/*
 * Sets up the lane warning first, then the generator that points to it, and gives the generator
 * two templates. A template is a function that fills an empty game object with an obstacle or its
 * marker, so nothing is spawned while the scene is built. The templates run after this function
 * has returned, and therefore carry copies of the tuning values they need.
 */
#include "scene/ObstaclesBuilder.h"

#include "flow/GameState.h"
#include "platform/BoxCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/FadeOutOnGameOver.h"
#include "player/PlayerController.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/TrackScene.h"
#include "track/ChangeLaneWarningManager.h"
#include "track/ObstacleFollower.h"
#include "track/ObstacleGenerator.h"
#include "track/PlayerHitObstacle.h"

using namespace kit;

void BuildObstacles(Scene& scene, const GameSceneTuning& t, const TrackLinks& links) {
    const GameSceneTuning::Blocks& b = t.blocks;
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    const float halfHeight = t.HalfHeight();
    GameObject& laneWarning = scene.CreateGameObject("ChangeLaneWarning");
    auto& lanes = laneWarning.AddComponent<ChangeLaneWarningManager>();
    lanes.gameState = &links.gameState;
    lanes.playerController = &links.controller;
    // The z offset cancels the holder's own depth: with holderZ at -10 the local z is 9.9, which
    // puts the icon at -0.1, just on the camera's side of the track plane. Its height follows the
    // view: a half height of 10 puts it 5.5 above the holder.
    GameObject& icon = Child(links.holder, "LaneWarningIcon", {0, halfHeight * 0.55f, -t.holderZ - 0.1f});
    auto& iconSprite = icon.AddComponent<SpriteRenderer>();
    iconSprite.color = p.obstacleColor;
    iconSprite.size = Vector2(1.1f, 1.1f);
    iconSprite.cornerRadius = 0.25f;
    iconSprite.sortingOrder = 5;
    ChildText(icon, "Mark", {0, 0, -0.05f}, 0.6f, Color::White(), 6).text = "!";
    // Hidden until the warning needs it; the manager below holds the pointer, so the icon can be
    // found while inactive.
    icon.SetActive(false);
    lanes.warningIcon = &icon;

    auto& obstacles = gm.AddComponent<ObstacleGenerator>();
    obstacles.gameState = &links.gameState;
    obstacles.changeLaneWarningManager = &lanes;
    obstacles.playerController = &links.controller;
    obstacles.maxObstacleCount = p.obstacleCount;
    // Comes from the block tuning, not the pickups; the power-up generator takes the same value,
    // so changing it moves both.
    obstacles.maxDistanceFromCamera = b.maxDistanceFromCamera;
    auto obstacleMat = Mat(p.obstacleColor);
    const float fade = p.obstacleFade;
    // Captures by value, since references to these locals would dangle once the function returns.
    // The material is made once, outside the template, and not again for each obstacle.
    obstacles.obstacleTemplate = [obstacleMat, fade](GameObject& root) {
        root.name = "Obstacle";
        // The same 2.3 by 0.9 is the wall's x and y scale below; change both together, or the
        // visible wall and the hit area drift apart.
        root.AddComponent<BoxCollider2D>().size = Vector2(2.3f, 0.9f);
        root.AddComponent<FadeOutOnGameOver>().fadeDuration = fade;
        root.AddComponent<PlayerHitObstacle>();
        // The scale sits on a child, so it does not stretch the collider on the root.
        GameObject& wall = Child(root, "Wall", {0, 0, -0.1f});
        wall.transform().localScale = Vector3(2.3f, 0.9f, 1.4f);
        wall.AddComponent<MeshRenderer>(PrimitiveType::Cube, obstacleMat);
    };
    // The marker waits in the view's upper part but under the score and the progress bar,
    // which take the top seventh of the screen.
    const float markerWait = halfHeight * 0.7f;
    const float markerFade = p.warningFade;
    const Color markerColor = p.obstacleColor;
    // Only plain values are captured, so the template does not depend on the tuning object staying
    // alive.
    obstacles.obstacleWarningTemplate = [markerWait, markerFade, markerColor](GameObject& root) {
        root.name = "ObstacleWarning";
        root.transform().localPosition = Vector3(0.0f, 0.0f, -0.2f);
        auto& sprite = root.AddComponent<SpriteRenderer>();
        sprite.color = markerColor;
        sprite.size = Vector2(2.3f, 0.35f);
        // Just under half the 0.35 height, which gives the bar almost fully round ends.
        sprite.cornerRadius = 0.17f;
        sprite.sortingOrder = 5;
        auto& follower = root.AddComponent<ObstacleFollower>();
        follower.obstacleOffsetX = 3.1f;
        follower.obstacleOffsetY = -0.9f;
        // A view half height of 10 makes this 7.
        follower.cameraHolderOffsetY = markerWait;
        follower.fadeDuration = markerFade;
    };
}
