/*
 * Pauses the game behind a debug text panel by holding the scene's time scale at 0 while that
 * panel is open. The text is built once per opening, so its figures are a snapshot, and closing
 * puts back the scale kept in _currentTimeScale. LateUpdate defends the pause against other
 * writers of the scale, and hiding the overlay goes through the same closing path as the button.
 * Every reference is checked at its use, so a partly wired scene loses only the parts concerned.
 */
#include "ui/StatisticsUI.h"

#if PELMORA_DEVELOPMENT_BUILD

#include <algorithm>
#include <cstdio>

#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/SessionScoreManager.h"
#include "online/FacebookManager.h"
#include "online/FirebaseManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "progression/ChallengeManager.h"

namespace {
// The buffer holds 159 characters and the terminator; snprintf cuts a longer line there instead of
// running over. The arguments pass through C varargs, so each must match its conversion in fmt, as
// %zu does a size_t.
void Line(std::string& out, const char* fmt, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    out += buffer;
    out += '\n';
}
}  // namespace

void StatisticsUI::Start() {
    if (Button* b = showStatisticsButton.Get()) Listen(b->onClick, &StatisticsUI::OnToggleButtonClick);
    if (Button* b = showFPS.Get()) Listen(b->onClick, &StatisticsUI::OnShowFPSClick);
    _currentTimeScale = scene().time.timeScale;
    UpdateButtonText();
}

void StatisticsUI::Update() {
    if (scene().input.GetKeyDown(KeyCode::F10)) SwitchVisibility();
}

// A scale of 0 is left alone: saving it here would replace the value to restore and closing would
// not resume the game.
void StatisticsUI::LateUpdate() {
    // A slow motion's tween advances after the click with the frame's old time step and
    // would write over the pause; whatever wrote the scale is what closing restores.
    if (!isTextPanelOpen() || scene().time.timeScale == 0.0f) return;
    // If something writes 0.4 while the panel is open, 0.4 is saved, the scale goes back to 0, and
    // closing restores 0.4.
    _currentTimeScale = scene().time.timeScale;
    scene().time.timeScale = 0.0f;
}

bool StatisticsUI::isTextPanelOpen() const {
    const GameObject* panel = textPanel.Get();
    return panel && panel->activeSelf();
}

bool StatisticsUI::isOverlayVisible() const {
    const GameObject* o = overlay.Get();
    return o && o->activeSelf();
}

void StatisticsUI::OnToggleButtonClick() {
    GameObject* panel = textPanel.Get();
    // Without a panel nothing may be paused, as there would be nothing to close again.
    if (!panel) return;
    if (panel->activeSelf()) {
        panel->SetActive(false);
        scene().time.timeScale = _currentTimeScale;
    } else {
        // Filled before the panel is activated, so it does not appear with the previous opening's
        // figures.
        if (Label* text = statisticsText.Get()) text->SetText(BuildStatisticsText());
        panel->SetActive(true);
        // Must come before the write of 0, or closing would restore 0. A game already frozen when
        // the panel opens stays frozen after it closes.
        _currentTimeScale = scene().time.timeScale;
        scene().time.timeScale = 0.0f;
    }
    UpdateButtonText();
}

void StatisticsUI::UpdateButtonText() {
    if (Label* text = buttonText.Get()) text->SetText(isTextPanelOpen() ? HIDE_TEXT : SHOW_TEXT);
}

void StatisticsUI::OnShowFPSClick() {
    if (GameObject* panel = fpsPanel.Get()) panel->SetActive(!panel->activeSelf());
}

void StatisticsUI::SwitchVisibility() {
    GameObject* o = overlay.Get();
    if (!o) return;
    // Hidden with its panel open, the overlay would leave the game paused with nothing
    // on screen to say why.
    if (o->activeSelf() && isTextPanelOpen()) OnToggleButtonClick();
    o->SetActive(!o->activeSelf());
}

// A section whose manager is absent is left out; games played, the remote values and the login
// line need no scene reference and are written every time.
std::string StatisticsUI::BuildStatisticsText() const {
    std::string out;
    out.reserve(512);
    const LevelManager* levels = levelManager.Get();
    if (levels) {
        Line(out, "level index %d (shown %d), HP %d / %d", levels->CurrentLevelIndex(), levels->CurrentLevelIndex() + 1,
             levels->CurrentTargetHp(), levels->TargetHpForLevelUp());
    }
    const LevelDataManager* data = levelDataManager.Get();
    if (levels && data && !data->_levelDataContainer.empty()) {
        // Levels beyond the table repeat its last row.
        const auto& table = data->_levelDataContainer;
        // The max comes before the cast, since a negative index would wrap to a huge size_t and
        // select the last row. With 10 rows, index 12 gives row 9 and index -1 gives row 0. The
        // empty() test above keeps size() - 1 from wrapping.
        const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, levels->CurrentLevelIndex())),
                                                       table.size() - 1);
        const LevelData& d = table[row];
        Line(out, "row %zu of %zu: target %d, min %.0f s", row, table.size(), d.targetHpForLevelUp,
             d.levelMinDurationInSeconds);
        Line(out, "head %.1f..%.1f, camera max %.1f, kill %.1f s", d.playerInitialSpeed, d.playerMaxSpeed,
             d.cameraMaxSpeed, d.cameraKillTime);
        Line(out, "block difficulty %.2f, range %d", d.blockHpDifficulty, d.blockHpRelativeRange);
        Line(out, "obstacles every %.1f..%.1f s", d.obstacleMinPeriodInSeconds, d.obstacleMaxPeriodInSeconds);
        Line(out, "pick-ups every %.1f s, power-ups every %.1f s", d.collectiblePeriodInSeconds, d.powerUpPeriodInSeconds);
    }
    if (const SessionScoreManager* session = sessionScoreManager.Get()) {
        Line(out, "session score %d, best %d", session->SessionScore(), session->SessionBestScore());
    }
    Line(out, "games played %d", scene().settings().GetInt(ChallengeManager::PLAYED_GAMES_KEY, 0));
    const FirebaseManager& remote = FirebaseManager::Instance();
    const char* keys = remote.IsDebugMode ? "remote, debug keys" : "remote";
    Line(out, "second chances %d (%s)", remote.GetSecondChanceTimes(), keys);
    Line(out, "interstitial interval %d (%s)", remote.GetInterstitialIntervalTimes(), keys);
    // Whether a token is held, never the token.
    Line(out, "logged in: %s", FacebookManager::IsLoggedIn() ? "yes" : "no");
    // Line ends every entry with a newline; the last one is dropped so the text does not end in a
    // blank line.
    if (!out.empty()) out.pop_back();
    return out;
}

#endif  // PELMORA_DEVELOPMENT_BUILD
