// The perspective camera that views the world. It looks along its object's forward
// (+z) with the object's up, so in the world's right-handed view a camera looking +z
// shows +x on the LEFT of the screen. It joins the scene's RenderWorld while enabled;
// the frame renderer draws through Camera::main, and game code asks it where world
// points land on screen.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class Scene;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.10f, 0.12f, 0.20f, 1.0f};

    // The first enabled camera (in the order cameras were enabled) whose object is
    // tagged "MainCamera"; null when there is none. The overload without a scene asks
    // Scene::Current().
    static Camera* main(const Scene& scene);
    static Camera* main();

    // The render target: the scene's screen size (Input::SetScreenSize), in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4 viewMatrix() const;        // world to view (OpenGL convention, looking -z)
    Matrix4 projectionMatrix() const;  // view to clip
    Matrix4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // x and y in [0, 1] across the view, from the BOTTOM-LEFT corner (y grows up the
    // screen, unlike Input's pointer, which counts from the top); z is the distance in
    // front of the camera in world units (negative: behind it).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // The same in pixels of the render target, origin bottom-left.
    Vector3 WorldToScreenPoint(const Vector3& world) const;

    void OnEnable() override;
    void OnDisable() override;
};
