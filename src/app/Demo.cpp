#include "app/Demo.h"

#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/Scene.h"

namespace {

constexpr float LANE_X = 2.0f;
constexpr float RUN_SPEED = 4.0f;       // units per second up the track
constexpr float SWING_SECONDS = 0.3f;
constexpr float SPAWN_AHEAD = 8.0f;     // pick-ups appear this far above the runner
constexpr float SPAWN_PERIOD = 0.5f;
constexpr float BEHIND_LIMIT = 6.0f;    // pick-ups this far below the runner are dropped

void Record(Scene& scene, const char* kind, std::vector<RunReport::Field> fields) {
    if (scene.report) scene.report->Add(scene.time.frameCount, kind, std::move(fields));
}

class DemoRunner : public Component {
public:
    int lane = 1;  // +1 at x = +2, -1 at x = -2
    int collected = 0;
    int laneChanges = 0;

    void Update() override {
        transform().localPosition.y += RUN_SPEED * scene().time.deltaTime;
        if (scene().input.GetPointerDown() || scene().input.GetKeyDown(KeyCode::A)) {
            lane = -lane;
            ++laneChanges;
            scene().tweens.DoLocalMoveX(transform(), LANE_X * static_cast<float>(lane), SWING_SECONDS);
            Record(scene(), "lane_change", {RunReport::Int("lane", lane), RunReport::Num("y", transform().position().y)});
        }
    }

    void OnTriggerEnter2D(Collider2D& other) override;
};

class DemoPickup : public Component {
public:
    int value = 1;
    Ref<Transform> runner;

    void Start() override {
        // A pulse that loops until the pick-up goes; the tween dies with its object.
        scene().tweens.DoScale(transform(), 1.2f, 0.25f).SetLoops(-1, LoopType::Yoyo);
    }
    void Update() override {
        if (runner && transform().position().y < runner->position().y - BEHIND_LIMIT) {
            Record(scene(), "missed", {RunReport::Int("value", value)});
            scene().Destroy(gameObject());
        }
    }
};

void DemoRunner::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Collectible") || other.gameObject().isDestroyPending()) return;
    auto* pickup = other.gameObject().GetComponent<DemoPickup>();
    collected += pickup ? pickup->value : 0;
    Record(scene(), "collect", {RunReport::Int("value", pickup ? pickup->value : 0), RunReport::Int("total", collected)});
    scene().Destroy(other.gameObject());
}

class DemoSpawner : public Component {
public:
    Ref<Transform> runner;
    int spawned = 0;

    void Start() override { StartSequence(SpawnForever()); }

    Sequence SpawnForever() {
        for (;;) {
            co_await WaitForSeconds(SPAWN_PERIOD);
            if (!runner) co_return;
            const float x = scene().random.Range(0, 2) == 0 ? LANE_X : -LANE_X;
            const int value = scene().random.Range(1, 6);
            const Vector3 at(x, runner->position().y + SPAWN_AHEAD, 0.0f);
            Ref<Transform> target = runner;
            scene().Instantiate(
                [value, target](GameObject& root) {
                    root.name = "Pickup";
                    root.tag = "Collectible";
                    auto& pickup = root.AddComponent<DemoPickup>();
                    pickup.value = value;
                    pickup.runner = target;
                    root.AddComponent<BoxCollider2D>().size = Vector2(1.0f, 1.0f);
                },
                at, Quaternion(1, 0, 0, 0));
            ++spawned;
            Record(scene(), "spawn", {RunReport::Num("x", x), RunReport::Num("y", at.y), RunReport::Int("value", value)});
        }
    }
};

}  // namespace

bool DemoGame::Build(Scene& scene, std::string& /*error*/) {
    GameObject& runner = scene.CreateGameObject("Runner");
    runner.tag = "Player";
    runner.transform().localPosition = Vector3(LANE_X, 0.0f, 0.0f);
    runner.AddComponent<DemoRunner>();
    runner.AddComponent<CircleCollider2D>().radius = 0.5f;

    GameObject& spawner = scene.CreateGameObject("Spawner");
    spawner.AddComponent<DemoSpawner>().runner = runner.transform();
    return true;
}

void DemoGame::Summarize(Scene& scene, RunReport& report) {
    GameObject* runnerObject = scene.Find("Runner");
    auto* runner = runnerObject ? runnerObject->GetComponent<DemoRunner>() : nullptr;
    auto* spawner = scene.FindObjectOfType<DemoSpawner>();
    const Vector3 p = runnerObject ? runnerObject->transform().position() : Vector3(0.0f);
    report.SetSummary({
        RunReport::Num("runner_x", p.x),
        RunReport::Num("runner_y", p.y),
        RunReport::Int("lane_changes", runner ? runner->laneChanges : 0),
        RunReport::Int("collected", runner ? runner->collected : 0),
        RunReport::Int("spawned", spawner ? spawner->spawned : 0),
        RunReport::Int("missed", report.CountOf("missed")),
        RunReport::Int("objects", scene.objectCount()),
        RunReport::Int("tweens", scene.tweens.activeTweenCount()),
        RunReport::Num("time", scene.time.time),
    });
}
