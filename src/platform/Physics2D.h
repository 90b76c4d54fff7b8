// 2D trigger physics of one scene. (stub)
#pragma once

class Scene;

class Physics2D {
public:
    explicit Physics2D(Scene& scene) : _scene(scene) {}
    // Called by the scene once per frame, after the pending Starts.
    void Step(float deltaTime) { (void)deltaTime; }

private:
    Scene& _scene;
};
