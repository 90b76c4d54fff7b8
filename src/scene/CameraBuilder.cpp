/*
 * Builds the moving camera rig and the warning that the player is falling behind. The holder
 * carries the movement and the speed model, and the camera and the warning line are its children,
 * so both travel with it. The component that watches the player sits on a separate object, which
 * stays active while the line is hidden. The caller gets references to the holder and the speed
 * model for wiring up the rest of the scene.
 */
#include "scene/CameraBuilder.h"

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/PlayerNearToLoseWarning.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"

using namespace kit;

CameraParts BuildCamera(Scene& scene, const GameSceneTuning& t, GameObject& player, GameState& gameState) {
    const float halfHeight = t.HalfHeight();
    // The camera holder climbs on its own; the main camera is its child.
    GameObject& holder = Make(scene, "CameraHolder", {0, 0, t.holderZ});
    auto& movement = holder.AddComponent<CameraMovement>();
    movement.rotationAngle = t.rotationAngle;
    auto& cameraSpeed = holder.AddComponent<CameraSpeed>();
    cameraSpeed.player = &player;
    cameraSpeed.speedCurveWhenPlayerIsToLose = t.speedCurveWhenPlayerIsToLose;
    cameraSpeed.speedCurveWhenPlayerPassesBlocks = t.speedCurveWhenPlayerPassesBlocks;
    cameraSpeed._playerTransitionDuration = t.transitionDuration;
    cameraSpeed._cameraOffset = t.cameraOffset;
    // Until the level table applies a row: its defaults for the pursuit.
    cameraSpeed.cameraMaxSpeed = t.cameraMaxSpeed;
    cameraSpeed.SetCameraKillTime(t.killTime);
    // Adds the speed that covers half the view's height within the kill time: a half height of 10,
    // a kill time of 5 and a base of 3 give 3 + 10 / 5 = 5. The kill time must not be zero.
    cameraSpeed.InitialSpeed(t.initialSpeed + halfHeight / t.killTime);
    GameObject& camObject = Make(scene, "Main Camera", {0, 0, 0}, &holder.transform());
    camObject.tag = "MainCamera";
    auto& cam = camObject.AddComponent<Camera>();
    cam.fieldOfView = t.fieldOfView;
    cam.backgroundColor = t.background;

    // The line below which the head is about to fall out of the view.
    GameObject& warningView = Make(scene, "NearToLoseWarningView", {0, -t.warningBelowHolder, -t.holderZ - 0.05f}, &holder.transform());
    auto& bar = warningView.AddComponent<SpriteRenderer>();
    bar.color = t.warningColor;
    bar.size = t.warningSize;
    // Half the height as radius gives the bar fully rounded ends.
    bar.cornerRadius = t.warningSize.y * 0.5f;
    warningView.SetActive(false);
    auto& warning = Make(scene, "NearToLoseWarning", {0, 0, 0}).AddComponent<PlayerNearToLoseWarning>();
    warning.player = &player;
    warning.warningView = &warningView;
    warning.gameState = &gameState;
    warning.offsetY = t.warningOffsetY;

    return CameraParts{holder, cameraSpeed};
}
