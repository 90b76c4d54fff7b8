// The game's screens on the UI canvas, composed from one builder per screen (the
// *Builder files beside this one) in their drawing order, with the services they read;
// ScreenLinks is what the rest of the scene hands them, GameScreens what they made.
#pragma once

class AdsManager;
class AnimatingToggle;
class AsyncImageDownload;
class BackgroundColor;
class Canvas;
class FacebookManager;
class FBLoginPopup;
class GameObject;
class GameOverPopup;
class GameState;
class GuideManager;
class LeaderBoardMenu;
class LeaderBoardScroller;
class LevelManager;
class LevelProgress;
class LevelUpViewManager;
class ParticleSystem;
class PlayerController;
class PlayerLiveCalculator;
class ResetPlayer;
class RestartPopup;
class Scene;
class ScoreComponent;
class ScoreSystem;
class SecondChanceManager;
class SecondChancePopup;
class SessionScoreManager;
class SessionScorePanel;
class SkinCatalogue;
class SkinsPopup;
class SoundManager;
class VibrationManager;
class WaitForBeginPopup;

// What the rest of the scene already made and the screens wire to.
struct ScreenLinks {
    GameObject& gameManager;  // carries GameState and ScoreSystem; gets the LevelUpViewManager
    GameState& gameState;
    ScoreSystem& scoreSystem;
    LevelManager& levelManager;
    PlayerController& controller;
    PlayerLiveCalculator& live;
    ScoreComponent& headScore;
    ResetPlayer& reset;
    SoundManager& sound;
    VibrationManager& vibration;
    SecondChanceManager& secondChance;
    GuideManager& guide;
    GameObject& holder;            // the camera holder: the level-up effect rides on it
    LevelProgress& levelProgress;  // made early by CreateLevelProgress
    BackgroundColor* backgroundColor = nullptr;  // the track's colour changer, if any
    float trackHalfWidth = 3.0f;   // the finish line spans the track
    const SkinCatalogue* skins = nullptr;  // the shop's entries; none: no shop
};

// The components of every screen; all set by BuildGameScreens.
struct GameScreens {
    Canvas* canvas = nullptr;
    LevelProgress* levelProgress = nullptr;
    RestartPopup* startScreen = nullptr;
    AnimatingToggle* soundToggle = nullptr;
    AnimatingToggle* vibrationToggle = nullptr;
    GameObject* skinsButton = nullptr;  // opens the shop (inactive without one)
    SkinsPopup* skinsPopup = nullptr;
    GameObject* leaderboardButton = nullptr;  // opens the leaderboard
    GameObject* gameOverLeaderboardButton = nullptr;  // the game-over screen's, likewise
    LeaderBoardMenu* leaderBoardMenu = nullptr;
    LeaderBoardScroller* leaderBoardScroller = nullptr;
    AsyncImageDownload* imageDownload = nullptr;
    GameObject* loginButton = nullptr;   // shown by the FacebookManager while logged out
    GameObject* logoutButton = nullptr;  // and this one while logged in
    // Made but inactive until what they open exists.
    GameObject* rateUsButton = nullptr;
    GameObject* privacyButton = nullptr;
    SessionScoreManager* sessionScoreManager = nullptr;
    SessionScorePanel* scorePanel = nullptr;
    GameOverPopup* gameOverPopup = nullptr;
    FBLoginPopup* loginPopup = nullptr;
    FacebookManager* facebookManager = nullptr;
    SecondChancePopup* secondChancePopup = nullptr;
    WaitForBeginPopup* waitForBeginPopup = nullptr;
    AdsManager* adsManager = nullptr;
    LevelUpViewManager* levelUpViewManager = nullptr;
    GameObject* finishLine = nullptr;
    ParticleSystem* levelUpParticle = nullptr;
};

// Builds the canvas with every screen and binds them to the scene's components.
GameScreens BuildGameScreens(Scene& scene, const ScreenLinks& links);
