#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/render/MeshRenderer.h"
#include "player/BodyChain.h"
#include "player/FollowComponent.h"
#include "player/FollowableComponent.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerRotateComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace {

constexpr float EPS = 1e-4f;
constexpr float STEP = 1.0f / 60.0f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = EPS) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected) {
    EXPECT_NEAR(std::fabs(glm::dot(actual, expected)), 1.0f, EPS);
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct LogCapture {
    LogCapture() {
        Log::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    bool Mentions(const std::string& word) const {
        for (const auto& l : lines) {
            if (l.find(word) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

struct ChainSettings {
    int maxBodyCount = 5;
    float interpolationStep = 0.125f;
    float distanceBetweenBodyParts = 0.5f;
    Vector3 head{0.0f, 0.0f, -0.5f};
    bool withLiveCalculator = true;
    bool withHead = true;
};

ChainSettings Make(int maxBodyCount, float step, float spacing) {
    ChainSettings s;
    s.maxBodyCount = maxBodyCount;
    s.interpolationStep = step;
    s.distanceBetweenBodyParts = spacing;
    return s;
}
ChainSettings Without(bool liveCalculator, bool head) {
    ChainSettings s;
    s.withLiveCalculator = liveCalculator;
    s.withHead = head;
    return s;
}

// The player object with the body chain (and the live count switched off, so the test
// raises its event by hand) and its chain head with the recorded trail, as in the scene.
class ChainRig {
public:
    explicit ChainRig(const ChainSettings& s = {}) {
        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        if (s.withLiveCalculator) {
            live = &player->AddComponent<PlayerLiveCalculator>();
            live->SetEnabled(false);
        }
        chain = &player->AddComponent<BodyChain>();
        chain->maxBodyCount = s.maxBodyCount;
        auto material = bodyMaterial;
        chain->bodyElement = [material](GameObject& root) {
            root.AddComponent<FollowComponent>();
            GameObject& mesh = root.scene().CreateGameObject("Mesh", &root.transform());
            mesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, material);
        };
        if (s.withHead) {
            head = &scene.CreateGameObject("Head", &player->transform());
            head->tag = "PlayerChainHead";
            head->transform().localPosition = s.head;
            trail = &head->AddComponent<FollowableComponent>();
            trail->interpolationStep = s.interpolationStep;
            trail->distanceBetweenBodyParts = s.distanceBetweenBodyParts;
        }
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    void SetLive(int n) { live->onPlayerLiveCountChanged.Invoke(n); }
    // Moves the head by delta before each of the frames, as the controller would.
    void MoveHead(const Vector3& delta, int frames) {
        for (int i = 0; i < frames; ++i) {
            head->transform().SetPosition(head->transform().position() + delta);
            Step();
        }
    }
    GameObject& Segment(int j) { return *chain->chain()[static_cast<std::size_t>(j)]; }
    Vector3 SegmentPosition(int j) { return Segment(j).transform().position(); }
    MeshRenderer* Renderer(int j) { return Segment(j).transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>(); }
    int ActiveCount() {
        int n = 0;
        for (GameObject* o : chain->chain()) n += o->activeSelf() ? 1 : 0;
        return n;
    }

    Scene scene;
    std::shared_ptr<Material> bodyMaterial = std::make_shared<Material>(Color::Green());
    GameObject* player = nullptr;
    GameObject* head = nullptr;
    PlayerLiveCalculator* live = nullptr;
    BodyChain* chain = nullptr;
    FollowableComponent* trail = nullptr;
};

TEST(BodyChainTest, SegmentsAreMadeOnceAsInactiveNamedCopies) {
    ChainRig rig;
    rig.scene.Load();
    ASSERT_EQ(rig.chain->chain().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.Segment(i).name, "Chain_" + std::to_string(i));
        EXPECT_FALSE(rig.Segment(i).activeSelf());
        EXPECT_NE(rig.Renderer(i), nullptr);
    }
    const int objects = rig.scene.objectCount();
    for (int n : {4, 12, 1, 6, 0}) {
        rig.SetLive(n);
        rig.Step();
    }
    EXPECT_EQ(rig.scene.objectCount(), objects) << "playing only switches segments on and off";
}

TEST(BodyChainTest, ActiveSegmentsFollowTheLiveCount) {
    struct Case {
        std::vector<int> counts;
        int active;
    };
    // maxBodyCount 12
    const Case cases[] = {
        {{1}, 0},          {{4}, 3},     {{13}, 12},   {{20}, 12},    {{10, 3}, 2},
        {{4, 0}, 0},       {{4, 9, 5}, 4}, {{20, 13, 2}, 1}, {{4, 4}, 3}, {{-5}, 0},
    };
    for (const Case& c : cases) {
        std::string trace = "counts";
        for (int n : c.counts) trace += " " + std::to_string(n);
        SCOPED_TRACE(trace);
        ChainSettings s;
        s.maxBodyCount = 12;
        ChainRig rig(s);
        rig.scene.Load();
        for (int n : c.counts) rig.SetLive(n);

        EXPECT_EQ(rig.chain->chainBodyCount(), c.active);
        EXPECT_EQ(rig.ActiveCount(), c.active);
        for (int j = 0; j < 12; ++j) {
            ASSERT_EQ(rig.Segment(j).activeSelf(), j < c.active) << "segment " << j;
            if (j >= c.active) continue;
            auto* follow = rig.Segment(j).GetComponent<FollowComponent>();
            EXPECT_EQ(follow->following.Get(), rig.trail);
            EXPECT_EQ(follow->index, j + 1);
        }
    }
}

TEST(BodyChainTest, AfterResetTrailSegmentKSitsKDistancesStraightBelowTheHead) {
    // A step that does not divide the spacing must not bunch up the last segments either.
    for (float step : {0.125f, 0.1f, 0.15f}) {
        SCOPED_TRACE("interpolationStep " + std::to_string(step));
        ChainSettings s;
        s.interpolationStep = step;
        ChainRig rig(s);
        rig.scene.Load();
        rig.SetLive(6);  // the full chain, the last segment included
        rig.MoveHead({0.0f, 0.2f, 0.0f}, 10);
        rig.MoveHead({0.3f, 0.1f, 0.0f}, 10);  // a bend the reset must forget

        rig.head->transform().SetPosition({-2.0f, 7.0f, -0.5f});
        rig.trail->ResetTrail();
        rig.Step();
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE("segment " + std::to_string(k));
            ExpectNear(rig.SegmentPosition(k - 1), {-2.0f, 7.0f - 0.5f * static_cast<float>(k), -0.5f});
        }
    }
}

TEST(BodyChainTest, SegmentsLieOnTheBentPathOfTheHead) {
    ChainSettings s;
    s.maxBodyCount = 6;
    ChainRig rig(s);
    rig.scene.Load();
    rig.SetLive(7);
    // Up one unit, then one unit sideways; key points land every frame at exact places.
    rig.MoveHead({0.0f, 0.25f, 0.0f}, 4);
    rig.MoveHead({0.25f, 0.0f, 0.0f}, 4);

    const Vector3 expected[] = {
        {0.5f, 1.0f, -0.5f},  {0.0f, 1.0f, -0.5f},   {0.0f, 0.5f, -0.5f},
        {0.0f, 0.0f, -0.5f},  {0.0f, -0.5f, -0.5f},  {0.0f, -1.0f, -0.5f},
    };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k + 1));
        ExpectNear(rig.SegmentPosition(k), expected[k]);
    }

    // Half a step more: no new key point, so the first segment is measured from the head
    // to the newest point and then along the recorded path.
    rig.MoveHead({0.0625f, 0.0f, 0.0f}, 1);
    ExpectNear(rig.SegmentPosition(0), {0.5625f, 1.0f, -0.5f});
    ExpectNear(rig.SegmentPosition(2), {0.0f, 0.5625f, -0.5f});
}

TEST(BodyChainTest, PointsAlongATrailTheHeadNeverWalked) {
    ChainRig rig;  // step 0.125, spacing 0.5, 5 segments, head at (0, 0, -0.5)
    rig.scene.Load();
    const FollowableComponent& trail = *rig.trail;
    const int n = trail.trailCount();
    ASSERT_GE(n, 2);
    const float oldestY = -0.125f * static_cast<float>(n - 1);
    ASSERT_LE(oldestY, -2.5f) << "the trail must reach the last segment";

    struct Case {
        int k;
        Vector3 expected;
    };
    const Case cases[] = {
        {0, {0.0f, 0.0f, -0.5f}},   {1, {0.0f, -0.5f, -0.5f}}, {3, {0.0f, -1.5f, -0.5f}},
        {5, {0.0f, -2.5f, -0.5f}},  {8, {0.0f, oldestY, -0.5f}},  // longer than the trail: its oldest point
        {1000, {0.0f, oldestY, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("k " + std::to_string(c.k));
        ExpectNear(trail.GetPointAtDistanceFromHead(c.k), c.expected);
    }

    // Short of the target by less than one step: still the oldest point, not one between
    // the two oldest.
    ChainRig shortRig(Make(1, 0.4f, 0.5f));
    shortRig.scene.Load();
    const FollowableComponent& shortTrail = *shortRig.trail;
    const float shortOldestY = -0.4f * static_cast<float>(shortTrail.trailCount() - 1);
    ASSERT_GT(-2 * 0.5f + 0.4f, shortOldestY) << "the case needs a trail short by less than one step";
    ExpectNear(shortTrail.GetPointAtDistanceFromHead(2), {0.0f, shortOldestY, -0.5f});

    // A head that jumped further than a step since the last frame: the first points lie
    // on the straight line from the newest key point to it.
    rig.head->transform().SetPosition({0.0f, 2.0f, 1.0f});
    ExpectNear(trail.GetPointAtDistanceFromHead(1), {0.0f, 1.5f, 1.0f});
    ExpectNear(trail.GetPointAtDistanceFromHead(3), {0.0f, 0.5f, 1.0f});
    ExpectNear(trail.GetPointAtDistanceFromHead(5), {0.0f, -0.5f, 1.0f});
}

TEST(BodyChainTest, SkinRotationMaterialAndVisibilityReachEverySegment) {
    ChainRig rig;
    rig.scene.Load();
    rig.SetLive(3);
    for (int j = 0; j < 2; ++j) EXPECT_EQ(rig.Renderer(j)->sharedMaterial, rig.bodyMaterial);

    ChallengeItem skin;
    skin.id = 7;
    skin.playerBodyRotation = {0.0f, 90.0f, 30.0f};
    AbstractChallengeProgress::OnSelectSkin.Invoke(skin);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE("segment " + std::to_string(j));
        ExpectSameRotation(rig.Segment(j).transform().GetChild(0)->localRotation, math::Euler(skin.playerBodyRotation));
        ExpectSameRotation(rig.Segment(j).transform().localRotation, Quaternion(1, 0, 0, 0));
    }

    auto skinMaterial = std::make_shared<Material>(Color::Red());
    rig.chain->SetChainMaterial(skinMaterial);
    rig.SetLive(6);  // segments switched on later wear the new look too
    for (int j = 0; j < 5; ++j) EXPECT_EQ(rig.Renderer(j)->sharedMaterial, skinMaterial) << "segment " << j;

    rig.chain->SetChainVisibility(false);
    for (int j = 0; j < 5; ++j) EXPECT_FALSE(rig.Renderer(j)->enabled()) << "segment " << j;
    rig.chain->SetChainVisibility(true);
    for (int j = 0; j < 5; ++j) EXPECT_TRUE(rig.Renderer(j)->enabled()) << "segment " << j;
}

TEST(BodyChainTest, DestroyedChainLeavesTheClassWideSkinEvent) {
    const std::size_t before = AbstractChallengeProgress::OnSelectSkin.ListenerCount();
    {
        ChainRig rig;
        rig.scene.Load();
        const std::size_t loaded = AbstractChallengeProgress::OnSelectSkin.ListenerCount();
        EXPECT_GT(loaded, before);
        rig.scene.Destroy(*rig.player);
        rig.Step();
        EXPECT_LT(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), loaded);
        AbstractChallengeProgress::OnSelectSkin.Invoke(ChallengeItem{});  // must not reach the gone chain
    }
    EXPECT_EQ(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), before);
}

// Raises the live count from the player object's creation step, before the chain head
// (a child) has woken and built its trail.
class EarlyLiveCount : public Component {
public:
    Vector3 pointBeforeTrail{std::numeric_limits<float>::quiet_NaN()};
    void Awake() override {
        gameObject().GetComponent<PlayerLiveCalculator>()->onPlayerLiveCountChanged.Invoke(4);
        auto* head = scene().FindWithTag("PlayerChainHead");
        pointBeforeTrail = head->GetComponent<FollowableComponent>()->GetPointAtDistanceFromHead(2);
    }
};

TEST(BodyChainTest, LiveCountRaisedBeforeTheChainHeadWakes) {
    ChainSettings s;
    s.head = {2.0f, 1.0f, -0.5f};
    ChainRig rig(s);
    auto& early = rig.player->AddComponent<EarlyLiveCount>();
    rig.scene.Load();

    ExpectNear(early.pointBeforeTrail, s.head);  // no trail yet: the head itself
    EXPECT_EQ(rig.ActiveCount(), 3);
    EXPECT_GE(rig.trail->trailCount(), 20);  // built from the parent's scene field
    rig.Step();
    for (int k = 1; k <= 3; ++k) ExpectNear(rig.SegmentPosition(k - 1), {2.0f, 1.0f - 0.5f * static_cast<float>(k), -0.5f});
}

TEST(BodyChainTest, BadSceneDataIsLoggedAndNeverCrashes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        ChainSettings settings;
        const char* logMentions;  // null: nothing to complain about
    };
    const Case cases[] = {
        {"zero step", Make(5, 0.0f, 0.5f), "interpolationStep"},
        {"negative step", Make(5, -0.1f, 0.5f), "interpolationStep"},
        {"nan step", Make(5, nan, 0.5f), "interpolationStep"},
        {"zero spacing", Make(5, 0.125f, 0.0f), "distanceBetweenBodyParts"},
        {"negative spacing", Make(5, 0.125f, -0.5f), "distanceBetweenBodyParts"},
        {"spacing below one step", Make(5, 0.125f, 0.05f), nullptr},
        {"tiny step", Make(5, 1e-9f, 1.0f), "too long"},
        {"no segments", Make(0, 0.125f, 0.5f), "maxBodyCount"},
        {"negative maxBodyCount", Make(-3, 0.125f, 0.5f), "maxBodyCount"},
        {"no live count", Without(false, true), "PlayerLiveCalculator"},
        {"no chain head", Without(true, false), "PlayerChainHead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ChainRig rig(c.settings);
        rig.scene.Load();
        if (c.logMentions) {
            EXPECT_TRUE(log.Mentions(c.logMentions));
        } else {
            EXPECT_FALSE(log.Mentions("FollowableComponent") || log.Mentions("BodyChain"));
        }
        if (rig.trail) {
            EXPECT_GE(rig.trail->trailCount(), 1);
        }

        rig.chain->OnPlayerLiveCountChanged(10);
        EXPECT_EQ(rig.chain->chainBodyCount(), std::max(0, std::min(9, c.settings.maxBodyCount)));
        if (!rig.head) {
            rig.Step(5);
            continue;
        }
        rig.MoveHead({0.0f, 0.3f, 0.0f}, 10);
        rig.MoveHead({0.2f, 0.05f, 0.0f}, 10);
        for (int j = 0; j < rig.chain->chainBodyCount(); ++j) {
            EXPECT_TRUE(IsFinite(rig.SegmentPosition(j))) << "segment " << j;
        }
        for (int k : {0, 1, 5, 100}) EXPECT_TRUE(IsFinite(rig.trail->GetPointAtDistanceFromHead(k))) << "k " << k;
    }
}

// The trail as the head records it, kept apart from the game's, with every point found by
// walking from the head: the way each segment found its place before they shared one walk.
class ReferenceTrail {
public:
    ReferenceTrail(const Vector3& head, int count, float step, float spacing) : _step(step), _spacing(spacing) {
        for (int i = 0; i < count; ++i) {
            _points.push_back({head.x, head.y - step * static_cast<float>(i)});
            _distances.push_back(step);
        }
    }
    void Record(const Vector3& head) {
        const Vector2 h{head.x, head.y};
        const Vector2 offset = h - _points.front();
        if (glm::dot(offset, offset) <= _step * _step) return;
        _points.pop_back();
        _points.insert(_points.begin(), h);
        _distances.pop_back();
        _distances.insert(_distances.begin(), glm::length(_points[1] - _points[0]));
    }
    Vector3 PointFromHead(const Vector3& head, int k) const {
        const float target = std::fmax(0.0f, _spacing * static_cast<float>(k));
        const Vector2 h{head.x, head.y};
        float d = glm::length(h - _points.front());
        if (d > target) {
            const Vector2 p = glm::mix(_points.front(), h, (d - target) / d);
            return {p.x, p.y, head.z};
        }
        for (std::size_t i = 0; i + 1 < _points.size(); ++i) {
            if (d + _distances[i] > target) {
                const float t = std::fmin(1.0f, std::fmax(0.0f, (target - d) / _distances[i]));
                const Vector2 p = glm::mix(_points[i], _points[i + 1], t);
                return {p.x, p.y, head.z};
            }
            d += _distances[i];
        }
        return {_points.back().x, _points.back().y, head.z};
    }

private:
    std::vector<Vector2> _points;  // newest first
    std::vector<float> _distances;
    float _step, _spacing;
};

TEST(BodyChainTest, SegmentsMatchAWalkFromTheHeadForEachOfThem) {
    struct Case {
        const char* name;
        ChainSettings settings;
    };
    // The scene's spacing, one that is not a whole number of steps, one step per segment,
    // and a chain of one.
    const Case cases[] = {
        {"scene", Make(30, 0.1f, 0.6f)},
        {"ratio 2.4", Make(12, 0.125f, 0.3f)},
        {"ratio 1", Make(20, 0.25f, 0.25f)},
        {"one segment", Make(1, 0.1f, 0.6f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainRig rig(c.settings);
        rig.scene.Load();
        const int segments = c.settings.maxBodyCount;
        rig.SetLive(segments + 1);
        ReferenceTrail reference(rig.head->transform().position(), rig.trail->trailCount(),
                                 c.settings.interpolationStep, c.settings.distanceBetweenBodyParts);
        // Runs up the track with a swing every 40 frames, at uneven speeds, some frames too
        // short to add a key point, long enough to wrap the ring several times.
        float worst = 0.0f;
        for (int frame = 0; frame < 900; ++frame) {
            const float phase = static_cast<float>(frame % 40) / 40.0f;
            const float across = (frame / 40) % 2 == 0 ? 0.25f : -0.25f;
            const Vector3 delta{phase < 0.3f ? across : 0.0f, 0.04f + 0.03f * std::sin(0.37f * static_cast<float>(frame)), 0.0f};
            rig.MoveHead(delta, 1);
            const Vector3 head = rig.head->transform().position();
            reference.Record(head);
            for (int k = 1; k <= segments; ++k) {
                worst = std::fmax(worst, glm::length(rig.SegmentPosition(k - 1) - reference.PointFromHead(head, k)));
            }
        }
        EXPECT_LT(worst, 1e-4f);

        // Asked out of order, as a caller other than the segments might: the same points.
        const Vector3 head = rig.head->transform().position();
        for (int k : {7, 2, 0, 31, 2, 1, 15, 1000, 3}) {
            SCOPED_TRACE("k " + std::to_string(k));
            ExpectNear(rig.trail->GetPointAtDistanceFromHead(k), reference.PointFromHead(head, k));
        }
        // A shorter spacing within the same frame: the walk starts at the head again.
        if (segments < 2) continue;
        rig.trail->GetPointAtDistanceFromHead(3);
        rig.trail->distanceBetweenBodyParts *= 0.5f;
        EXPECT_LT(glm::length(rig.trail->GetPointAtDistanceFromHead(4) - rig.SegmentPosition(1)), 1e-4f)
            << "half the spacing puts point 4 where segment 2 stands";
    }
}

TEST(BodyChainTest, SteadyFrameWithTheChainActiveAllocatesNothing) {
    ChainRig rig;
    rig.scene.Load();
    rig.SetLive(6);
    rig.MoveHead({0.0f, 0.1f, 0.0f}, 60);  // the ring buffer wraps and every buffer settles
    rig.MoveHead({0.07f, 0.1f, 0.0f}, 30);

    const Vector3 before = rig.SegmentPosition(4);
    AllocationCounter counter;
    rig.MoveHead({-0.07f, 0.1f, 0.0f}, 30);
    rig.MoveHead({0.0f, 0.1f, 0.0f}, 30);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GT(glm::length(rig.SegmentPosition(4) - before), 1.0f) << "the chain must really have moved";
}

class PlayerRotateComponentTest : public SceneFixture {};

TEST_F(PlayerRotateComponentTest, RollsAndResetsWhenSidewaysMotionStartsAndStops) {
    // A turned parent shows that the reset clears the world rotation, not the local one.
    GameObject& head = scene.CreateGameObject("Head");
    head.transform().localRotation = math::Euler(0.0f, 0.0f, 30.0f);
    GameObject& mesh = scene.CreateGameObject("Mesh", &head.transform());
    auto& rotate = mesh.AddComponent<PlayerRotateComponent>();
    scene.Load();

    const float perUnit = rotate.speedMultiplier * STEP * 57.29578f;  // degrees per unit moved in a frame
    const Quaternion identity(1, 0, 0, 0);
    auto move = [&](Vector3 delta) {
        head.transform().SetPosition(head.transform().position() + delta);
        Step();
    };

    Step();  // first frame: as if it came half a unit forward
    EXPECT_NEAR(rotate.yaw, 0.5f * perUnit, 1e-3f);
    EXPECT_NEAR(rotate.roll, 0.0f, EPS);
    ExpectSameRotation(mesh.transform().localRotation, math::Euler(rotate.yaw, 0.0f, 0.0f));

    const float yawBefore = rotate.yaw;
    Step();  // standing still: no direction, nothing changes
    EXPECT_NEAR(rotate.yaw, yawBefore, EPS);
    EXPECT_FALSE(std::isnan(mesh.transform().localRotation.w));

    move({0.1f, 0.2f, 0.0f});  // sideways motion starts: reset
    EXPECT_EQ(rotate.yaw, 0.0f);
    EXPECT_EQ(rotate.roll, 0.0f);
    ExpectSameRotation(mesh.transform().rotation(), identity);

    move({0.1f, 0.2f, 0.0f});  // still sideways: rolls
    EXPECT_NEAR(rotate.yaw, 0.2f * perUnit, 1e-3f);
    EXPECT_NEAR(rotate.roll, 0.1f * perUnit, 1e-3f);
    ExpectSameRotation(mesh.transform().localRotation, math::Euler(rotate.yaw, 0.0f, rotate.roll));

    move({0.0f, 0.2f, 0.0f});  // sideways motion stops: reset again
    EXPECT_EQ(rotate.yaw, 0.0f);
    EXPECT_EQ(rotate.roll, 0.0f);
    ExpectSameRotation(mesh.transform().rotation(), identity);

    move({0.0f, 0.2f, 0.0f});  // straight on: rolls forward, no reset
    EXPECT_NEAR(rotate.yaw, 0.2f * perUnit, 1e-3f);
    EXPECT_NEAR(rotate.roll, 0.0f, EPS);
}

}  // namespace
