// The development builds' debug overlay on the canvas: the statistics overlay (F10) with
// its two buttons and text panel, the frame-rate panel in the top-left corner, and the
// screenshot tool (F12). Development builds only.
#pragma once

class FpsPanel;
class LevelManager;
class Scene;
class ScreenCapturer;
class SessionScoreManager;
class StatisticsUI;
class Transform;

struct DebugOverlay {
    StatisticsUI* statistics = nullptr;
    FpsPanel* fps = nullptr;
    ScreenCapturer* capturer = nullptr;
};

// session may be none. The level table's manager is found in the scene, if there is one.
DebugOverlay BuildDebugOverlay(Scene& scene, Transform& root, LevelManager& levels, SessionScoreManager* session);
