// The head and the camera holder as tests of the head's partners need them: a
// controller on lanes +2/-2 with four straight lane-change curves (tangents along their
// chords, so the curve parameter is linear) and its speed model, and a holder with its
// speed model, mover and a 60-degree main camera. Built before the scene loads.
#pragma once

#include "platform/FloatCurve.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"

namespace head_rig {

// Normal changes of (+-4, normalY) and combo changes of (+-4, comboY): with the default
// 5.333 and 3 the normal curve is 4/3 as long, so a normal change lasts 0.4 s.
inline PlayerController& AddController(GameObject& player, float normalY = 5.3333333f, float comboY = 3.0f) {
    auto& controller = player.AddComponent<PlayerController>();
    controller.leftPosition = 2.0f;
    controller.rightPosition = -2.0f;
    player.AddComponent<PlayerSpeed>();
    for (const Vector2 end : {Vector2(-4, normalY), Vector2(4, normalY), Vector2(-4, comboY), Vector2(4, comboY)}) {
        auto& c = player.AddComponent<HermitianCurve>();
        c.point2 = end;
        c.direction1 = c.direction2 = end;
    }
    return controller;
}

// The pursuit factor curves are constant at factor (0 holds the camera to the head's
// cruising speed).
inline GameObject& AddCameraHolder(Scene& scene, GameObject& player, float factor = 1.0f, float z = -20.0f) {
    GameObject& holder = scene.CreateGameObject("CameraHolder");
    holder.transform().localPosition = {0, 0, z};
    holder.AddComponent<CameraMovement>().rotationAngle = 4.0f;
    auto& cs = holder.AddComponent<CameraSpeed>();
    cs.player = &player;
    cs.InitialSpeed(3.0f);
    cs.speedCurveWhenPlayerIsToLose = FloatCurve::Constant(factor);
    cs.speedCurveWhenPlayerPassesBlocks = FloatCurve::Constant(factor);
    GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
    cam.tag = "MainCamera";
    cam.AddComponent<Camera>().fieldOfView = 60.0f;
    return holder;
}

}  // namespace head_rig
