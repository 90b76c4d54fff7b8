#include "app/GameRun.h"

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/RunReport.h"
#include "platform/Scene.h"
#include "player/BodyChain.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/GuideManager.h"
#include "scene/GameScene.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"
#include "ui/SecondChanceManager.h"

namespace {

const char* StateName(GameState::State s) {
    switch (s) {
        case GameState::State::InGame: return "in_game";
        case GameState::State::Idle: return "idle";
        case GameState::State::GameOver: return "game_over";
    }
    return "?";
}

// Listens to the game's events from its first frame on; it only reads.
class RunRecorder : public Component {
public:
    int laneChanges = 0;
    int gameOverRequests = 0;
    int blocksHit = 0;
    int perfects = 0;
    int levelPoints = 0;

    void Start() override {
        GameObject* gm = scene().FindWithTag("GameManager");
        GameObject* player = scene().FindWithTag("Player");
        if (!gm || !player) return;
        _state = gm->GetComponent<GameState>();
        _player = player->GetComponent<PlayerController>();
        _holder = scene().Find("CameraHolder");
        if (_state) {
            _state->OnGameStartedEvent.Subscribe([this] { State(); });
            _state->OnGameIdleEvent.Subscribe([this] { State(); });
            _state->OnGameOverEvent.Subscribe([this] { State(); });
            _state->OnRequestGameOverEvent.Subscribe([this] {
                ++gameOverRequests;
                Record("request_game_over", {RunReport::Bool("outside_view", SecondChanceManager::isPlayerOutsideCameraView),
                                             RunReport::Num("head_y", HeadY()), RunReport::Num("holder_y", HolderY())});
            });
            State();
        }
        if (_player) {
            // Raised before the change takes its start and flips isLeft.
            _player->PlayerTransitionStartedEvent.Subscribe([this] {
                ++laneChanges;
                const PlayerController& c = *_player;
                Record("lane_change", {RunReport::Num("from_x", c.isLeft ? c.rightPosition : c.leftPosition),
                                       RunReport::Num("y", HeadY()), RunReport::Bool("to_left", c.isLeft)});
            });
        }
        if (auto* live = player->GetComponent<PlayerLiveCalculator>()) {
            live->onPlayerLiveCountChanged.Subscribe([this](int n) { Record("live_count", {RunReport::Int("count", n)}); });
            // Raised for every level point: pick-ups and combo points alike.
            live->CollectibleCollectedEvent.Subscribe([this](Vector3, int value) {
                levelPoints += value;
                Record("level_points", {RunReport::Int("value", value)});
            });
        }
        if (auto* wave = gm->GetComponent<StringWave>()) {
            wave->onBlockDestroy.Subscribe([this](GameObject& block) {
                ++blocksHit;
                const auto* score = block.GetComponent<ScoreComponent>();
                Record("block_hit", {RunReport::Int("hp", score ? score->GetScore() : 0)});
            });
        }
        if (auto* perfect = gm->GetComponent<PerfectWave>()) {
            perfect->onPerfectWave.Subscribe([this](Vector3, int score) {
                ++perfects;
                Record("perfect", {RunReport::Int("score", score)});
            });
        }
    }

    void LateUpdate() override {
        // A hint freezes the game until a tap: worth knowing when reading a scripted run.
        if (const GuideManager* guide = GuideManager::instance) {
            const bool shown[3] = {guide->IsBlockGuideShow, guide->IsEatGuideShow, guide->IsRedLineGuideShow};
            static constexpr const char* NAMES[3] = {"hit_block", "eat_ball", "camera_out_view"};
            for (int i = 0; i < 3; ++i) {
                if (shown[i] && !_hintShown[i]) Record("hint", {RunReport::Str("hint", NAMES[i])});
                _hintShown[i] = shown[i];
            }
        }
        if (scene().time.frameCount % 60 != 0 || !_player) return;
        const Vector3 p = _player->transform().position();
        Record("position", {RunReport::Num("head_x", p.x), RunReport::Num("head_y", p.y), RunReport::Num("holder_y", HolderY())});
    }

private:
    void State() { Record("state", {RunReport::Str("state", StateName(_state->currentState()))}); }
    void Record(const char* kind, std::vector<RunReport::Field> fields) {
        if (scene().report) scene().report->Add(scene().time.frameCount, kind, std::move(fields));
    }
    float HeadY() const { return _player ? _player->transform().position().y : 0.0f; }
    float HolderY() const { return _holder ? _holder->transform().position().y : 0.0f; }

    GameState* _state = nullptr;
    PlayerController* _player = nullptr;
    bool _hintShown[3] = {};
    GameObject* _holder = nullptr;
};

}  // namespace

bool GameRun::Build(Scene& scene, std::string& error) {
    if (!BuildGameScene(scene, error)) return false;
    scene.CreateGameObject("RunRecorder").AddComponent<RunRecorder>();
    return true;
}

void GameRun::Summarize(Scene& scene, RunReport& report) {
    GameObject* player = scene.FindWithTag("Player");
    GameObject* gm = scene.FindWithTag("GameManager");
    GameObject* holder = scene.Find("CameraHolder");
    auto* recorder = scene.FindObjectOfType<RunRecorder>();
    auto* state = gm ? gm->GetComponent<GameState>() : nullptr;
    auto* score = player ? player->GetComponent<ScoreComponent>() : nullptr;
    auto* chain = player ? player->GetComponent<BodyChain>() : nullptr;
    const Vector3 p = player ? player->transform().position() : Vector3(0.0f);
    report.SetSummary({
        RunReport::Str("state", state ? StateName(state->currentState()) : "none"),
        RunReport::Num("head_x", p.x),
        RunReport::Num("head_y", p.y),
        RunReport::Num("holder_y", holder ? holder->transform().position().y : 0.0),
        RunReport::Int("lane_changes", recorder ? recorder->laneChanges : 0),
        RunReport::Int("game_over_requests", recorder ? recorder->gameOverRequests : 0),
        RunReport::Int("blocks_hit", recorder ? recorder->blocksHit : 0),
        RunReport::Int("perfect_transitions", recorder ? recorder->perfects : 0),
        RunReport::Int("level_points", recorder ? recorder->levelPoints : 0),
        RunReport::Int("live_count", score ? score->GetScore() : 0),
        RunReport::Int("body_segments", chain ? chain->chainBodyCount() : 0),
        RunReport::Int("objects", scene.objectCount()),
        RunReport::Num("time", scene.time.time),
    });
}
