#include "scene/DebugOverlayBuilder.h"

#if PELMORA_DEVELOPMENT_BUILD

#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "scene/SceneKit.h"
#include "ui/AnimatingButton.h"
#include "ui/FpsPanel.h"
#include "ui/ScreenCapturer.h"
#include "ui/StatisticsUI.h"

using namespace kit;

DebugOverlay BuildDebugOverlay(Scene& scene, Transform& root, LevelManager& levels, SessionScoreManager* session) {
    DebugOverlay out;
    // The tools sit on an always-active holder so that F10 and F12 reach them while the
    // overlay is hidden.
    RectTransform& holder = Full(scene, "DebugOverlay", root);
    GameObject& tools = holder.gameObject();
    auto& statistics = tools.AddComponent<StatisticsUI>();
    out.statistics = &statistics;
    out.capturer = &tools.AddComponent<ScreenCapturer>();
    statistics.levelManager = &levels;
    statistics.levelDataManager = scene.FindObjectOfType<LevelDataManager>(true);
    statistics.sessionScoreManager = session;

    // The frame-rate panel stays up on its own when the overlay is hidden.
    RectTransform& fps = Card(scene, "FpsPanel", holder.transform(), {0, 1}, {250, -130}, {460, 220}, 0.8f);
    Label& fpsText = Text(scene, "Text", fps.transform(), "", {0.5f, 0.5f}, {0, 0}, 420, 32, INK, Label::Alignment::Left);
    fpsText.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 200.0f;
    out.fps = &fps.gameObject().AddComponent<FpsPanel>();
    out.fps->label = &fpsText;
    statistics.fpsPanel = &fps.gameObject();
    fps.gameObject().SetActive(false);

    // Its top 260 below the screen's, under the level bar and the score.
    RectTransform& overlay = Rect(scene, "StatisticsOverlay", holder.transform(), {0.5f, 1}, {0, -710}, {940, 900});
    Transform& o = overlay.transform();
    AnimatingButton& toggle =
        PillButton(scene, "ShowStatistics", o, {0.5f, 1}, {-150, -60}, {600, 110}, BLUE, StatisticsUI::SHOW_TEXT, 40, INK);
    AnimatingButton& showFps = PillButton(scene, "ShowFPS", o, {0.5f, 1}, {320, -60}, {260, 110}, TRACK, "FPS", 40, INK);
    statistics.showStatisticsButton = &toggle;
    statistics.showFPS = &showFps;
    statistics.buttonText = toggle.gameObject().GetComponentInChildren<Label>(true);

    RectTransform& panel = Card(scene, "StatisticsPanel", o, {0.5f, 1}, {0, -510}, {940, 760}, 0.95f);
    Fill(panel, WithAlpha(CARD, 0.6f), 0.0f, true);  // darker for reading; taps on it stay off the game
    Label& text = Text(scene, "Text", panel.transform(), "", {0.5f, 0.5f}, {0, 0}, 880, 34, INK, Label::Alignment::Left);
    text.wrap = true;
    text.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 720.0f;
    statistics.statisticsText = &text;
    statistics.textPanel = &panel.gameObject();
    panel.gameObject().SetActive(false);

    statistics.overlay = &overlay.gameObject();
    overlay.gameObject().SetActive(false);
    return out;
}

#endif  // PELMORA_DEVELOPMENT_BUILD
