/*
 * Adds a small turn to the local rotation each frame, scaled by the frame's length: 200 degrees
 * per second over 0.02 s gives 4 degrees.
 */
#include "ui/LoadingCircle.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/RectTransform.h"

void LoadingCircle::Start() { rectComponent = gameObject().GetComponent<RectTransform>(); }

void LoadingCircle::Update() { Turn(rotateSpeed * scene().time.deltaTime); }

void LoadingCircle::Turn(float degrees) {
    Transform& t = rectComponent ? rectComponent->transform() : transform();
    t.localRotation = t.localRotation * math::AngleAxis(degrees, Vector3(0.0f, 0.0f, 1.0f));
}
