/*
 * Finds the main camera and works out where world points land on its screen. A point goes through
 * viewMatrix, then projectionMatrix, then the divide by w, and WorldToScreenPoint scales that
 * result by the screen size. OnEnable and OnDisable keep the scene's camera list, which main
 * searches, up to date.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/GameObject.h"
#include "platform/Scene.h"

Camera* Camera::main(const Scene& scene) {
    for (Camera* c : scene.render.cameras()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

Camera* Camera::main() {
    Scene* scene = Scene::Current();
    return scene ? main(*scene) : nullptr;
}

int Camera::pixelWidth() const { return scene().input.screenWidth(); }
int Camera::pixelHeight() const { return scene().input.screenHeight(); }

float Camera::aspect() const {
    const int h = pixelHeight();
    // A screen with no height yet gives 1 instead of a division by zero.
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const Vector3 eye = t.position();
    // lookAt along forward with up gives the right-handed view: +x lands on the left.
    return glm::lookAt(eye, eye + t.forward(), t.up());
}

Matrix4 Camera::projectionMatrix() const {
    return glm::perspective(fieldOfView * math::DEG2RAD, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 view = viewMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = projectionMatrix() * view;
    const float w = clip.w != 0.0f ? clip.w : 1e-6f;
    // The divide gives -1 to 1 across the view, so 0 becomes 0.5, the middle. View space looks
    // along -z: a point 10 units ahead has view.z = -10 and returns 10.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

void Camera::OnEnable() { scene().render.Add(*this); }
void Camera::OnDisable() { scene().render.Remove(*this); }
