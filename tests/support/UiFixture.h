// A 540 x 960 screen (canvas scale 0.5) with one loaded canvas; controls are placed by
// their bottom-left corner in reference units, and taps go in as screen pixels.
#pragma once

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/SceneFixture.h"

class UiFixture : public SceneFixture {
protected:
    void SetUp() override {
        scene.input.SetScreenSize(540, 960);
        canvasObject = &scene.CreateGameObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
        scene.Load();
    }

    GameObject& Box(const char* name, Transform* parent, float x, float y, float w, float h) {
        GameObject& go = scene.CreateGameObject(name, parent ? parent : &canvasObject->transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {x, y};
        rt.sizeDelta = {w, h};
        return go;
    }
    // Reference units, origin bottom-left, to the screen pixels Input takes.
    Vector2 Screen(float x, float y) const { return canvas->CanvasToScreenPoint({x, y}); }
    void Tap(float x, float y) {
        const Vector2 p = Screen(x, y);
        scene.input.PushPointerDown(p.x, p.y);
        Step();
        scene.input.PushPointerUp(p.x, p.y);
        Step();
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};
