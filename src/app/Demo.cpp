/*
 * Builds, plays and sums up a small demo scene. DemoGame::Build loads the tuning, then hands the
 * runner and the spawner a pointer to its own _settings, so the DemoGame has to outlive the
 * scene's updates. The spawner makes pick-ups that refer back to the runner, and a pick-up goes
 * when the runner touches it or once it has fallen too far behind. Events go to the scene's report
 * as they happen; Summarize takes its totals from the components and from that report.
 */
#include "app/Demo.h"

#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/DataFile.h"
#include "platform/Scene.h"

// Fields are written straight into out while reading, so after a failure out may hold a mix of new
// and earlier values.
bool DemoSettings::Load(const std::string& path, DemoSettings& out, std::string& error) {
    DataFile file;
    if (file.Load(path)) {
        DataFile::Node runner = file.Object("runner");
        runner.Read("laneX", out.laneX);
        runner.Read("speed", out.speed);
        runner.Read("speedOverTime", out.speedOverTime);
        runner.Read("swingSeconds", out.swingSeconds);
        runner.Read("radius", out.runnerRadius);
        DataFile::Node pickups = file.Object("pickups");
        pickups.Read("period", out.spawnPeriod);
        pickups.Read("ahead", out.spawnAhead);
        pickups.Read("behindLimit", out.behindLimit);
        pickups.Read("size", out.pickupSize);
        std::vector<int> values;
        if (pickups.Read("values", values)) {
            // The range is half-open: 1 and 6 draw values from 1 to 5, while 3 and 3 would leave
            // nothing to draw and are refused. After a refusal both limits keep what they held.
            if (values.size() != 2 || values[0] >= values[1]) {
                pickups.AddError("values", "must be [min, max) with min < max");
            } else {
                out.minValue = values[0];
                out.maxValue = values[1];
            }
        }
        // SpawnForever loops without end and waits this long in each round, so it relies on a
        // positive period.
        if (file.ok() && out.spawnPeriod <= 0.0f) pickups.AddError("period", "must be positive");
    }
    error = file.FormatErrors();
    return file.ok();
}

namespace {

void Record(Scene& scene, const char* kind, std::vector<RunReport::Field> fields) {
    if (scene.report) scene.report->Add(scene.time.frameCount, kind, std::move(fields));
}

class DemoRunner : public Component {
public:
    const DemoSettings* settings = nullptr;
    // Has to agree with the side on which Build places the runner, or the first tap would swing it
    // to the lane it is already on.
    int lane = 1;  // +1 on the lane at +laneX, -1 on the other
    int collected = 0;
    int laneChanges = 0;

    void Update() override {
        const float factor = settings->speedOverTime.Evaluate(static_cast<float>(scene().time.time));
        transform().localPosition.y += settings->speed * factor * scene().time.deltaTime;
        if (scene().input.GetPointerDown() || scene().input.GetKeyDown(KeyCode::A)) {
            // The lane flips at once while the tween takes swingSeconds to move x, so the event
            // names the lane being swung to. With laneX 2, a tap on lane +1 gives lane -1 and a
            // target of -2.
            lane = -lane;
            ++laneChanges;
            scene().tweens.DoLocalMoveX(transform(), settings->laneX * static_cast<float>(lane), settings->swingSeconds);
            Record(scene(), "lane_change", {RunReport::Int("lane", lane), RunReport::Num("y", transform().position().y)});
        }
    }

    void OnTriggerEnter2D(Collider2D& other) override;
};

class DemoPickup : public Component {
public:
    int value = 1;
    float behindLimit = 0.0f;
    Ref<Transform> runner;

    void Start() override {
        // A pulse that loops until the pick-up goes; the tween dies with its object.
        scene().tweens.DoScale(transform(), 1.2f, 0.25f).SetLoops(-1, LoopType::Yoyo);
    }
    void Update() override {
        // With the runner at y 20 and a limit of 5, a pick-up at 15 stays and one at 14.9 goes.
        if (runner && transform().position().y < runner->position().y - behindLimit) {
            Record(scene(), "missed", {RunReport::Int("value", value)});
            scene().Destroy(gameObject());
        }
    }
};

void DemoRunner::OnTriggerEnter2D(Collider2D& other) {
    // Destroying is deferred, so a pick-up already collected or missed can still raise a touch.
    // Without the pending test it would be counted twice.
    if (!other.gameObject().CompareTag("Collectible") || other.gameObject().isDestroyPending()) return;
    auto* pickup = other.gameObject().GetComponent<DemoPickup>();
    collected += pickup ? pickup->value : 0;
    Record(scene(), "collect", {RunReport::Int("value", pickup ? pickup->value : 0), RunReport::Int("total", collected)});
    scene().Destroy(other.gameObject());
}

class DemoSpawner : public Component {
public:
    const DemoSettings* settings = nullptr;
    Ref<Transform> runner;
    int spawned = 0;

    void Start() override { StartSequence(SpawnForever()); }

    Sequence SpawnForever() {
        for (;;) {
            co_await WaitForSeconds(settings->spawnPeriod);
            // The runner may have gone during the wait. The sequence then ends for good, as only
            // Start begins it.
            if (!runner) co_return;
            // Range(0, 2) gives 0 or 1, one for each lane. The lane is drawn before the value;
            // swapping the two draws would change what a given seed plays.
            const float x = scene().random.Range(0, 2) == 0 ? settings->laneX : -settings->laneX;
            const int value = scene().random.Range(settings->minValue, settings->maxValue);
            const Vector3 at(x, runner->position().y + settings->spawnAhead, 0.0f);
            // Local copies let the callback capture plain values instead of the spawner itself.
            Ref<Transform> target = runner;
            const DemoSettings* tuning = settings;
            scene().Instantiate(
                [value, target, tuning](GameObject& root) {
                    root.name = "Pickup";
                    root.tag = "Collectible";
                    auto& pickup = root.AddComponent<DemoPickup>();
                    pickup.value = value;
                    pickup.behindLimit = tuning->behindLimit;
                    pickup.runner = target;
                    root.AddComponent<BoxCollider2D>().size = tuning->pickupSize;
                },
                at, Quaternion(1, 0, 0, 0));
            ++spawned;
            Record(scene(), "spawn", {RunReport::Num("x", x), RunReport::Num("y", at.y), RunReport::Int("value", value)});
        }
    }
};

}  // namespace

bool DemoGame::Build(Scene& scene, std::string& error) {
    if (!DemoSettings::Load(DataFile::AssetPath("demo.json"), _settings, error)) return false;
    GameObject& runner = scene.CreateGameObject("Runner");
    runner.tag = "Player";
    runner.transform().localPosition = Vector3(_settings.laneX, 0.0f, 0.0f);
    runner.AddComponent<DemoRunner>().settings = &_settings;
    runner.AddComponent<CircleCollider2D>().radius = _settings.runnerRadius;

    GameObject& spawner = scene.CreateGameObject("Spawner");
    auto& spawnerComponent = spawner.AddComponent<DemoSpawner>();
    spawnerComponent.settings = &_settings;
    spawnerComponent.runner = runner.transform();
    return true;
}

void DemoGame::Summarize(Scene& scene, RunReport& report) {
    GameObject* runnerObject = scene.Find("Runner");
    auto* runner = runnerObject ? runnerObject->GetComponent<DemoRunner>() : nullptr;
    auto* spawner = scene.FindObjectOfType<DemoSpawner>();
    const Vector3 p = runnerObject ? runnerObject->transform().position() : Vector3(0.0f);
    // "collected" adds up pick-up values while "spawned" and "missed" count pick-ups: touching a 3
    // and a 4 gives collected 7.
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
