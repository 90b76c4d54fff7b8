// The development builds' statistics overlay, shown and hidden with F10: a button that
// opens a text panel of the game's state (level and its row, scores, games played,
// remote values, login) and pauses the game while it is open, and a button that shows
// the frame-rate panel. Hidden at start; it has no role in play.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"

class Button;
class GameObject;
class Label;
class LevelDataManager;
class LevelManager;
class SessionScoreManager;

class StatisticsUI : public Component {
public:
    static constexpr const char* HIDE_TEXT = "Hide Statistics";
    static constexpr const char* SHOW_TEXT = "Show Statistics";

    // Scene references; any may be none.
    Ref<Button> showStatisticsButton;
    Ref<Button> showFPS;
    Ref<GameObject> fpsPanel;
    Ref<Label> buttonText;
    Ref<GameObject> textPanel;
    Ref<Label> statisticsText;
    // What F10 shows and hides. This component sits outside it, so the key still reaches
    // it while the overlay is hidden.
    Ref<GameObject> overlay;
    // What the text panel reports.
    Ref<LevelManager> levelManager;
    Ref<LevelDataManager> levelDataManager;
    Ref<SessionScoreManager> sessionScoreManager;

    void OnToggleButtonClick();
    void UpdateButtonText();
    void OnShowFPSClick();
    void SwitchVisibility();

    bool isTextPanelOpen() const;
    bool isOverlayVisible() const;
    // The state the text panel shows, as it is now; never a secret.
    std::string BuildStatisticsText() const;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    float _currentTimeScale = 1.0f;
};
