// The headless player: each frame it looks at the track ahead of the head and decides
// whether to tap (the A key, as a player's tap reaches the head controller). It swings
// through gaps and through blocks it can afford cheaply, takes pick-ups, leaves a lane
// with an obstacle ahead and keeps up with the camera. It also works the screens as a
// player does: the start screen's tap, the first-time hints, the level-up popup's
// continue, declining the second-chance offer and, when asked to, the game-over
// screen's continue. Reads the scene through the components' public state and the
// physics overlap query; allocates nothing per frame. Lives on its own object, made
// after the game scene so that its LateUpdate sees every Update of the frame.
#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/Random.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class Collider2D;
class GameState;
class HermitianCurve;
class LevelProgress;
class PlayerController;
class PlayerSpeed;
class ResetPlayer;
class ScoreComponent;
class SecondChanceManager;
class SecondChancePopup;
class ChallengeCompletedPopup;
class Transform;

class Bot : public Component {
public:
    // After a game over: press on to the next game (true) or leave the screen up.
    bool restartAfterGameOver = false;
    // Frames a screen or hint stays up before the bot presses on (0: at once). A watched
    // run (screenshots) gives the screens time to be seen, as a player would.
    int screenDwellFrames = 0;
    // Offered a revive with a video ready, watch it (true) or decline.
    bool watchesVideos = true;
    // Taps made without looking, per minute of play: a weaker player that dies now and
    // then (0: the bot's best play). Drawn from a random stream of the bot's own, so the
    // game's own random numbers stay as they were.
    float blundersPerMinute = 0.0f;

    void Start() override;
    void LateUpdate() override;

    // What the bot has done so far, for reports and tests.
    int taps() const { return _taps; }
    int screenPresses() const { return _screenPresses; }

    // What one lane change started now would meet: the first block its path is judged
    // against (0: none, a pass through a gap) and whether the lane it lands in is clear.
    struct Outlook {
        int blockHp = 0;
        bool landingClear = true;
        int pickUpValue = 0;  // collectibles along the way and just past the landing
        bool powerUp = false;
    };

private:
    // True when the bot pressed something on a screen this frame.
    bool DriveScreens();
    // True once the screen now up has been up for screenDwellFrames.
    bool Dwelled();
    static bool VideoOffered(const SecondChancePopup& popup);
    void Play();
    void Tap();
    // Where the next lane change would begin and on which curve, if a tap came now and
    // the coming frames lasted frameTimeScale times this one.
    bool PredictNextChange(Vector3& start, const HermitianCurve*& curve, float& targetX, float frameTimeScale = 1.0f) const;
    Outlook Judge(const Vector3& start, const HermitianCurve& curve, float targetX);
    // The number of the first block a change from start along curve is judged against
    // (0: none, a perfect transition).
    int BlockOnPath(const Vector3& start, const HermitianCurve& curve);
    // No block on the path, with GAP_MARGIN to spare along the track on either side.
    bool ClearOfBlocks(const Vector3& start, const HermitianCurve& curve);
    // The largest number met by the change started at start or GAP_MARGIN before or after.
    int RiskOnPath(const Vector3& start, const HermitianCurve& curve);
    // Nearest obstacle ahead in the lane at x within range (distance, or a negative
    // number for none); also sums the pick-ups met before it.
    float ScanLane(float x, float fromY, float range, int* pickUps);
    int Query(Vector2 at, float radius);
    bool IsObstacle(const Collider2D& c) const;
    int LiveCount() const;
    bool HasFreeBlocks() const;

    Ref<GameState> _gameState;
    Ref<PlayerController> _controller;
    Ref<PlayerSpeed> _speed;
    Ref<ScoreComponent> _live;
    Ref<Transform> _holder;
    Ref<LevelProgress> _levelProgress;
    Ref<SecondChanceManager> _secondChance;
    Ref<ResetPlayer> _reset;
    std::array<const HermitianCurve*, 4> _curves{};
    float _halfHeight = 0.0f;
    float _lastTapTime = -1.0f;
    int _framesInGap = 0;  // frames waited while a tap would already pass through a gap

    static constexpr int OVERLAP_CAPACITY = 16;
    std::array<Collider2D*, OVERLAP_CAPACITY> _overlaps{};

    int _dwell = 0;           // frames the screen now up has been waited on
    bool _offerAnswered = false;  // the open second-chance offer has been watched or declined
    int _offerAnsweredFrames = 0;  // frames the answered offer has stayed up since
    bool _adSeen = false;          // a video came up after the answer
    // An answered offer still up this long (no video came) is declined.
    static constexpr int STUCK_OFFER_FRAMES = 180;
    static constexpr std::uint64_t BLUNDER_SEED = 0x5eedb1u;
    Random _blunders;
    Ref<ChallengeCompletedPopup> _skinWon;
    int _taps = 0;
    int _screenPresses = 0;
};
