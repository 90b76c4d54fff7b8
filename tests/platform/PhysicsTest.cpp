/*
 * Colliders are placed in a scene, moved by writing to their transforms, and checked both through
 * the trigger messages they receive and through circle queries. Components that log each message
 * write to one journal shared by the whole test, so a single comparison covers which messages came
 * and in what order. Tests take the journal after each step or group of steps, which leaves it
 * empty for the next. Tables of cases cover shapes, queries, ways to switch a collider off and
 * handlers that change the world. Two longer runs keep overlap sets from the messages alone: one
 * compares them with computed distances, the other looks for exits without an enter.
 */
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "support/SceneFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Writes "<own name><suffix> enter|exit <other's tag>" for every trigger message.
class TriggerLog : public Component {
public:
    // The suffix tells two logs on the same object apart, as "Player" and "Player/2". The journal
    // is held by reference and has to outlive the component.
    explicit TriggerLog(Journal& journal, std::string suffix = "") : _journal(journal), _suffix(std::move(suffix)) {}
    InplaceFunction<void(Collider2D&)> onEnter, onExit;

    void OnTriggerEnter2D(Collider2D& other) override {
        // Written before the handler is called, so that messages the handler itself causes appear
        // after the one that led to them.
        _journal.push_back(gameObject().name + _suffix + " enter " + other.gameObject().tag);
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit2D(Collider2D& other) override {
        _journal.push_back(gameObject().name + _suffix + " exit " + other.gameObject().tag);
        if (onExit) onExit(other);
    }

private:
    Journal& _journal;
    std::string _suffix;
};

enum class Kind { Circle, Box };

// Cases fill this in by position, so the order of the members matters; the defaults describe an
// unturned, unscaled shape centred on its object.
struct ShapeSpec {
    Kind kind;
    Vector2 size;  // x is the radius of a circle
    float angleDeg = 0.0f;
    Vector2 scale{1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};
};

ShapeSpec Circle(float radius) { return {Kind::Circle, Vector2(radius, 0.0f)}; }
ShapeSpec Box(float w, float h, float angleDeg = 0.0f) { return {Kind::Box, Vector2(w, h), angleDeg}; }
// Works on its own copy, so the call can wrap a freshly made shape inside a table of cases.
ShapeSpec Scaled(ShapeSpec s, Vector2 scale) {
    s.scale = scale;
    return s;
}

class PhysicsTest : public SceneFixture {
protected:
    // The journal dies before the base's scene; unload while it is still there.
    void TearDown() override { scene.Unload(); }

    // An object named and tagged `name` with a trigger log and the collider of `spec`.
    GameObject& Make(const std::string& name, const ShapeSpec& spec, Vector2 position, Transform* parent = nullptr) {
        // The transform is complete before the collider is added, so the collider never joins the
        // world at a passing pose. With a parent, the position, angle and scale are local to it.
        GameObject& o = scene.CreateGameObject(name, parent);
        o.tag = name;
        o.transform().localPosition = Vector3(position, 0.0f);
        o.transform().localRotation = math::Euler(0.0f, 0.0f, spec.angleDeg);
        o.transform().localScale = Vector3(spec.scale, 1.0f);
        o.AddComponent<TriggerLog>(journal);
        AddCollider(o, spec);
        return o;
    }
    // Returned as the common base type so that callers need not know the shape. It can also give
    // an object a second collider, as the test for colliders of one object does.
    static Collider2D& AddCollider(GameObject& o, const ShapeSpec& spec) {
        Collider2D* c = nullptr;
        if (spec.kind == Kind::Circle) {
            auto& circle = o.AddComponent<CircleCollider2D>();
            circle.radius = spec.size.x;
            c = &circle;
        } else {
            auto& box = o.AddComponent<BoxCollider2D>();
            box.size = spec.size;
            c = &box;
        }
        c->offset = spec.offset;
        return *c;
    }
    static void MoveTo(GameObject& o, Vector2 p) { o.transform().SetPosition(Vector3(p, 0.0f)); }
    static TriggerLog& Log(GameObject& o) { return *o.GetComponent<TriggerLog>(); }
    // Dereferenced without a check, so the object must have a collider already.
    static Collider2D& Col(GameObject& o) { return *o.GetComponent<Collider2D>(); }

    // Swapping leaves the shared journal empty, so each call returns only the messages since the
    // call before it.
    Journal TakeJournal() {
        Journal j;
        j.swap(journal);
        return j;
    }
    // Names of the objects whose colliders overlap the circle, sorted.
    std::vector<std::string> Hits(Vector2 center, float radius) {
        // Sorted afterwards, so that no test depends on the order in which the query finds
        // colliders. An object with two overlapping colliders would be named twice.
        std::vector<Collider2D*> found;
        scene.physics.OverlapCircleAll(center, radius, found);
        std::vector<std::string> names;
        for (Collider2D* c : found) names.push_back(c->gameObject().name);
        std::sort(names.begin(), names.end());
        return names;
    }

    Journal journal;
};

using Names = std::vector<std::string>;

// B starts far away, is moved by script to a spot where the bounding boxes overlap but the
// shapes do not, then onto A, then away again.
struct PairCase {
    const char* name;
    ShapeSpec a, b;
    // Both are positions for B, while A stays at the origin throughout.
    Vector2 miss, touch;
};

// GoogleTest finds this by the argument's type and uses it in failure messages, in place of a dump
// of the struct's bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PhysicsPairTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PhysicsPairTest, ScriptMovesReportEnterAndExitToBothSides) {
    const PairCase& c = GetParam();
    Make("A", c.a, Vector2(0.0f));
    GameObject& b = Make("B", c.b, Vector2(10.0f, 0.0f));
    Step();
    EXPECT_TRUE(TakeJournal().empty());

    // The scripted move only writes the transform; nothing tells the physics about it, so the step
    // itself has to pick up the new pose.
    MoveTo(b, c.miss);
    Step(2);
    EXPECT_TRUE(TakeJournal().empty()) << "only the exact shapes count, not their bounds";

    MoveTo(b, c.touch);
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"A enter B", "B enter A"})) << "the first collider to join is told first";
    Step(40);  // a long rest; B leaving must still be noticed
    EXPECT_TRUE(TakeJournal().empty()) << "a lasting overlap reports once";
    EXPECT_EQ(scene.physics.touchingPairCount(), 1);

    MoveTo(b, Vector2(10.0f, 0.0f));
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"A exit B", "B exit A"}));
    EXPECT_EQ(scene.physics.touchingPairCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsPairTest,
    ::testing::Values(
        PairCase{"CircleCircle", Circle(0.5f), Circle(0.5f), {0.8f, 0.8f}, {0.6f, 0.6f}},
        PairCase{"CircleBox", Circle(0.5f), Box(1, 1), {0.9f, 0.9f}, {0.8f, 0.8f}},
        PairCase{"BoxBox", Box(1, 1), Box(1, 1), {1.2f, 0.0f}, {0.9f, 0.3f}},
        // A diamond beside a square's corner: the diamond's edge reaches x + y = 1 at 0.854.
        PairCase{"BoxRotatedBox", Box(1, 1), Box(1, 1, 45), {0.95f, 0.95f}, {0.75f, 0.75f}},
        PairCase{"RotatedBoxCircle", Box(1, 1, 45), Circle(0.5f), {0.8f, 0.8f}, {0.6f, 0.6f}},
        // Scale 2 makes the radius 1: the pair touches below a distance of 1.5.
        PairCase{"ScaledCircle", Scaled(Circle(0.5f), {2, 2}), Circle(0.5f), {1.6f, 0.0f}, {1.4f, 0.0f}},
        PairCase{"UnevenlyScaledBox", Scaled(Box(1, 1), {2, 0.5f}), Circle(0.25f), {0.0f, 0.6f}, {1.2f, 0.0f}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// One collider and one query circle; queries see the shape as the object holds it now.
struct QueryCase {
    const char* name;
    ShapeSpec shape;
    Vector2 position;
    Vector2 center;
    // A radius of 0 turns the query into a test of a single point.
    float radius;
    bool hit;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class PhysicsQueryTest : public PhysicsTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(PhysicsQueryTest, OverlapCircleTestsTheExactShape) {
    const QueryCase& c = GetParam();
    Make("X", c.shape, c.position);
    Step();
    EXPECT_EQ(Hits(c.center, c.radius), c.hit ? Names{"X"} : Names{});
}

// The point (0.7, 0.7) is 0.99 from the centre of a unit circle and (0.75, 0.75) is 1.06, though
// both lie within its bounds. A 2 by 2 box turned by 45 degrees covers |x| + |y| up to 1.414, so
// (1.3, 0) is inside and (0.9, 0.9), with a sum of 1.8, is not. Circles of radius 1 and 0.5 meet
// below 1.5, and the two cases are 1.4 and 1.6 apart. In the last case scale 2 carries the offset
// from 1 to 2 and the radius from 0.2 to 0.4.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsQueryTest,
    ::testing::Values(
        QueryCase{"PointInCircle", Circle(1), {0, 0}, {0.7f, 0.7f}, 0.0f, true},
        QueryCase{"PointInCircleBoundsOnly", Circle(1), {0, 0}, {0.75f, 0.75f}, 0.0f, false},
        QueryCase{"PointInRotatedBox", Box(2, 2, 45), {0, 0}, {1.3f, 0.0f}, 0.0f, true},
        QueryCase{"PointInRotatedBoxBoundsOnly", Box(2, 2, 45), {0, 0}, {0.9f, 0.9f}, 0.0f, false},
        QueryCase{"CircleReachesCircle", Circle(1), {3, 0}, {1.6f, 0.0f}, 0.5f, true},
        QueryCase{"CircleShortOfCircle", Circle(1), {3, 0}, {1.4f, 0.0f}, 0.5f, false},
        QueryCase{"ScaledBoxLong", Scaled(Box(1, 1), {3, 1}), {0, 0}, {1.4f, 0.0f}, 0.0f, true},
        QueryCase{"ScaledBoxThin", Scaled(Box(1, 1), {3, 1}), {0, 0}, {0.0f, 0.6f}, 0.0f, false},
        // The offset (1, 0) turns with the object: rotated 90 degrees it points up.
        QueryCase{"OffsetTurnsWithObject", ShapeSpec{Kind::Box, {0.5f, 0.5f}, 90, {1, 1}, {1, 0}}, {0, 0},
                  {0.0f, 1.0f}, 0.0f, true},
        QueryCase{"OffsetNotLeftUnturned", ShapeSpec{Kind::Box, {0.5f, 0.5f}, 90, {1, 1}, {1, 0}}, {0, 0},
                  {1.0f, 0.0f}, 0.0f, false},
        QueryCase{"OffsetIsScaled", ShapeSpec{Kind::Circle, {0.2f, 0}, 0, {2, 2}, {1, 0}}, {0, 0},
                  {2.0f, 0.0f}, 0.0f, true}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ChildColliderFollowsItsParentsScaleAndMotion) {
    GameObject& parent = scene.CreateGameObject("parent");
    parent.transform().localScale = Vector3(2.0f);
    Make("child", Circle(0.5f), Vector2(1.0f, 0.0f), &parent.transform());  // world centre (2, 0), radius 1
    // The centres are 1 apart and the radii add up to 1.1, so the two overlap only because the
    // parent's scale reaches both the child's position and its radius.
    Make("probe", Circle(0.1f), Vector2(3.0f, 0.0f));
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"child enter probe", "probe enter child"}));
    // Measured from (2, 0), the first point is 0.9 away and the second 1.03, on either side of the
    // scaled radius of 1.
    EXPECT_EQ(Hits({2.0f, 0.9f}, 0.0f), Names{"child"});
    EXPECT_EQ(Hits({1.5f, 0.9f}, 0.0f), Names{});

    // Only the parent is written to, so the child's collider must follow a change that was never
    // made to its own transform.
    parent.transform().localPosition = Vector3(0.0f, 5.0f, 0.0f);
    EXPECT_EQ(Hits({2.0f, 5.0f}, 0.0f), Names{"child"}) << "queries sync moved objects before the next step";
    // The query above has already brought the moved collider up to date, yet the exit must still
    // be reported by this step.
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"child exit probe", "probe exit child"}));

    parent.transform().localPosition = Vector3(0.0f);
    parent.transform().localScale = Vector3(1.0f);  // centre (1, 0), radius 0.5: short of the probe
    Step();
    EXPECT_TRUE(TakeJournal().empty());
    // The centres are now 0.6 apart against a reach of 1.3. Scaling moves the centre and changes
    // the radius at the same time, and both have to be read again.
    parent.transform().localScale = Vector3(2.4f);  // centre (2.4, 0), radius 1.2
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"child enter probe", "probe enter child"})) << "resized in place";
}

TEST_F(PhysicsTest, QueriesSkipTriggersWhenAskedAndStopAtCapacity) {
    Make("trigger", Circle(1), Vector2(0.0f));
    GameObject& solid = Make("solid", Circle(1), Vector2(0.5f, 0.0f));
    // Colliders from Make are triggers unless told otherwise, so this is the only solid one here.
    Col(solid).isTrigger = false;
    Make("far", Circle(1), Vector2(9.0f, 0.0f));
    Step();
    TakeJournal();

    // The centre (0.2, 0) lies 0.2 from one collider and 0.3 from the other, well inside both, so
    // only the trigger setting can change the result.
    EXPECT_EQ(Hits({0.2f, 0.0f}, 0.1f), (Names{"solid", "trigger"}));
    scene.physics.queriesHitTriggers = false;
    EXPECT_EQ(Hits({0.2f, 0.0f}, 0.1f), Names{"solid"});
    scene.physics.queriesHitTriggers = true;

    // Two colliders match but there is room for one, so the call must return 1 and write no
    // further than the buffer's end.
    Collider2D* buffer[1] = {nullptr};
    EXPECT_EQ(scene.physics.OverlapCircleNonAlloc({0.2f, 0.0f}, 0.1f, buffer, 1), 1);
    EXPECT_NE(buffer[0], nullptr);
    // A negative radius matches nothing, even with its centre inside both shapes.
    EXPECT_EQ(scene.physics.OverlapCircleNonAlloc({0.2f, 0.0f}, -1.0f, buffer, 1), 0);

    Col(solid).SetEnabled(false);
    EXPECT_EQ(Hits({0.2f, 0.0f}, 0.1f), Names{"trigger"}) << "a disabled collider is out of the world";
}

TEST_F(PhysicsTest, WithoutAutoSyncQueriesSeeTheLastSyncedPoses) {
    GameObject& mover = Make("mover", Circle(1), Vector2(0.0f));
    Step();
    TakeJournal();

    // From here a query works on the poses of the last sync, until SyncTransforms is called or the
    // setting is turned on again.
    scene.physics.autoSyncTransforms = false;
    mover.transform().SetPosition(Vector3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(Hits({0.0f, 0.0f}, 0.1f), Names{"mover"}) << "the move is not synced yet";
    scene.physics.SyncTransforms();
    EXPECT_EQ(Hits({0.0f, 0.0f}, 0.1f), Names{});
    EXPECT_EQ(Hits({9.0f, 0.0f}, 0.1f), Names{"mover"});

    scene.physics.autoSyncTransforms = true;
    mover.transform().SetPosition(Vector3(0.0f));
    EXPECT_EQ(Hits({0.0f, 0.0f}, 0.1f), Names{"mover"}) << "each query syncs again";
}

TEST_F(PhysicsTest, PairsReportOnlyWhenOneSideIsATrigger) {
    struct Case {
        bool aTrigger, bTrigger, reports;
    };
    // Covers the four combinations of the two flags; only a pair of two solid colliders stays
    // silent.
    for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                         Case{false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.aTrigger << c.bTrigger);
        GameObject& a = Make("A", Circle(0.5f), Vector2(0.0f));
        GameObject& b = Make("B", Circle(0.5f), Vector2(0.3f, 0.0f));
        // Set before the first step, so the pair is judged with its final flags. The centres are
        // 0.3 apart, so the shapes overlap in each case.
        Col(a).isTrigger = c.aTrigger;
        Col(b).isTrigger = c.bTrigger;
        Step();
        EXPECT_EQ(TakeJournal(), c.reports ? (Journal{"A enter B", "B enter A"}) : Journal{});
        // The destruction is carried out by the step below, and what it reports is thrown away, so
        // the next case starts with an empty journal and only its own A and B.
        scene.Destroy(a);
        scene.Destroy(b);
        Step();
        TakeJournal();
    }
}

TEST_F(PhysicsTest, CollidersOfOneObjectNeverPair) {
    GameObject& o = Make("A", Circle(0.5f), Vector2(0.0f));
    AddCollider(o, Box(1, 1));
    Step(3);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(scene.physics.touchingPairCount(), 0);
    // Both colliders are in the world, so the silence above comes from their sharing an object and
    // not from one of them being absent.
    EXPECT_EQ(scene.physics.colliderCount(), 2);
}

TEST_F(PhysicsTest, TimeScaleZeroReportsNothing) {
    Make("A", Circle(0.5f), Vector2(0.0f));
    GameObject& b = Make("B", Circle(0.5f), Vector2(5.0f, 0.0f));
    Step();
    scene.time.timeScale = 0.0f;
    // Moved onto A while time stands still. The enter is held back, not lost: the first step with
    // time running again reports it.
    MoveTo(b, Vector2(0.2f, 0.0f));
    Step(5);
    EXPECT_TRUE(TakeJournal().empty());
    scene.time.timeScale = 1.0f;
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"A enter B", "B enter A"}));

    // The same holds for leaving: no exit is sent while the scale is 0, and it follows with the
    // next running step.
    scene.time.timeScale = 0.0f;
    MoveTo(b, Vector2(5.0f, 0.0f));
    Step(5);
    EXPECT_TRUE(TakeJournal().empty());
    scene.time.timeScale = 1.0f;
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"A exit B", "B exit A"}));
}

// A and B overlap; A is switched off in one of the ways a game does it.
enum class SwitchOff { DisableCollider, DeactivateObject, DeactivateParent, DestroyObject };

class PhysicsSwitchOffTest : public PhysicsTest, public ::testing::WithParamInterface<SwitchOff> {
protected:
    // Destroying cannot be undone and ignores the argument, so that case must leave the test
    // before SetOff(false) is reached. The test has to set a and holder first.
    void SetOff(bool off) {
        switch (GetParam()) {
            case SwitchOff::DisableCollider: Col(*a).SetEnabled(!off); break;
            case SwitchOff::DeactivateObject: a->SetActive(!off); break;
            case SwitchOff::DeactivateParent: holder->SetActive(!off); break;
            case SwitchOff::DestroyObject: scene.Destroy(*a); break;
        }
    }
    GameObject* holder = nullptr;
    GameObject* a = nullptr;
};

TEST_P(PhysicsSwitchOffTest, PartnerGetsTheExitAndTheLeaverNothing) {
    holder = &scene.CreateGameObject("holder");
    // A sits under the holder in each case, so the same setup serves for switching off the parent,
    // the object or only the collider.
    a = &Make("A", Circle(0.5f), Vector2(0.0f), &holder->transform());
    Make("B", Box(1, 1), Vector2(0.5f, 0.0f));
    Step();
    ASSERT_EQ(TakeJournal(), (Journal{"A enter B", "B enter A"}));

    SetOff(true);
    // Destroying takes effect with the step, whereas the other three ways report the exit within
    // the call itself. In both, only B is told.
    if (GetParam() == SwitchOff::DestroyObject) {
        EXPECT_TRUE(TakeJournal().empty()) << "destroy waits for the end of the frame";
        Step();
        EXPECT_EQ(TakeJournal(), Journal{"B exit A"});
        EXPECT_EQ(scene.physics.colliderCount(), 1);
        return;
    }
    EXPECT_EQ(TakeJournal(), Journal{"B exit A"}) << "told at once, while A still exists";
    EXPECT_EQ(scene.physics.colliderCount(), 1);
    EXPECT_EQ(scene.physics.touchingPairCount(), 0);
    Step(3);
    EXPECT_TRUE(TakeJournal().empty()) << "no enter while switched off";

    SetOff(false);
    EXPECT_TRUE(TakeJournal().empty());
    Step();
    // The order is the reverse of the first enter: A left the world and joined again after B, so B
    // now counts as the first to join.
    EXPECT_EQ(TakeJournal(), (Journal{"B enter A", "A enter B"})) << "back on while overlapping: enter next step";
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsSwitchOffTest,
                         ::testing::Values(SwitchOff::DisableCollider, SwitchOff::DeactivateObject,
                                           SwitchOff::DeactivateParent, SwitchOff::DestroyObject));

// Handlers that change the world while the step's contacts are being sent. The player
// joined first, so it hears every enter first; its second component ("Player/2") must
// hear each enter before the matching exit even when the first one causes that exit.
struct HandlerCase {
    const char* name;
    // Plain function pointers, so the lambdas in the table can capture nothing and get the scene
    // and the objects as arguments.
    void (*onPlayerEnter)(Scene&, GameObject& player, GameObject& pickup, GameObject& late);
    void (*onPickupEnter)(Scene&, GameObject& player, GameObject& pickup);
    // The expected journals of the step in which the pair first meets and of the step after it;
    // later steps must add nothing.
    Journal firstFrame;
    Journal nextFrame;
};

void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// These stand in where a side does nothing, so the handlers can call through the pointers without
// a null check.
void NoPlayerAction(Scene&, GameObject&, GameObject&, GameObject&) {}
void NoPickupAction(Scene&, GameObject&, GameObject&) {}

class PhysicsHandlerTest : public PhysicsTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(PhysicsHandlerTest, HandlersMayChangeTheWorldDuringDispatch) {
    const HandlerCase& c = GetParam();
    GameObject& player = Make("Player", Circle(0.4f), Vector2(0.0f));
    // A second log without a handler, added after the first, so it shows whether the rest of an
    // object still gets a message once the first handler has changed the world.
    player.AddComponent<TriggerLog>(journal, "/2");
    GameObject& pickup = Make("Pickup", Circle(0.4f), Vector2(0.5f, 0.0f));
    // Overlaps the player only, once it gets a collider.
    GameObject& late = scene.CreateGameObject("Late");
    late.tag = "Late";
    late.transform().localPosition = Vector3(-0.5f, 0.0f, 0.0f);
    late.AddComponent<TriggerLog>(journal);

    struct Context {
        Scene* scene;
        const HandlerCase* c;
        // Each reads as false once its object is destroyed, which lets the handlers test for that
        // before using it.
        Ref<GameObject> player, pickup, late;
        // Lets the player's action run once only. When the late object gets its collider, its own
        // enter calls the same handler again and would add another collider.
        bool done = false;
    } ctx{&scene, &c, player, pickup, late};
    Log(player).onEnter = [&ctx](Collider2D&) {
        if (ctx.done || !ctx.player || !ctx.pickup) return;
        ctx.done = true;
        ctx.c->onPlayerEnter(*ctx.scene, *ctx.player, *ctx.pickup, *ctx.late);
    };
    Log(pickup).onEnter = [&ctx](Collider2D&) {
        if (ctx.player && ctx.pickup) ctx.c->onPickupEnter(*ctx.scene, *ctx.player, *ctx.pickup);
    };
    Step();
    EXPECT_EQ(TakeJournal(), c.firstFrame);
    Step();
    EXPECT_EQ(TakeJournal(), c.nextFrame);
    Step(3);
    EXPECT_TRUE(TakeJournal().empty());
}

// Deactivating takes effect at once, so a pickup switched off before its turn never hears the
// enter, and the player's exits follow directly. Destroying waits for the end of the frame, so a
// pickup destroyed by the player still hears its enter before the exits are sent. In both, the
// side that leaves gets no exit and only those told of the enter are owed one.
INSTANTIATE_TEST_SUITE_P(
    Actions, PhysicsHandlerTest,
    ::testing::Values(
        HandlerCase{"PickupDeactivatesItself", NoPlayerAction,
                    [](Scene&, GameObject&, GameObject& pickup) { pickup.SetActive(false); },
                    {"Player enter Pickup", "Player/2 enter Pickup", "Pickup enter Player", "Player exit Pickup",
                     "Player/2 exit Pickup"},
                    {}},
        HandlerCase{"PlayerDeactivatesPickupBeforeItHears",
                    [](Scene&, GameObject&, GameObject& pickup, GameObject&) { pickup.SetActive(false); },
                    NoPickupAction,
                    {"Player enter Pickup", "Player/2 enter Pickup", "Player exit Pickup", "Player/2 exit Pickup"},
                    {}},
        HandlerCase{"PlayerDestroysPickup",
                    [](Scene& s, GameObject&, GameObject& pickup, GameObject&) { s.Destroy(pickup); },
                    NoPickupAction,
                    {"Player enter Pickup", "Player/2 enter Pickup", "Pickup enter Player", "Player exit Pickup",
                     "Player/2 exit Pickup"},
                    {}},
        HandlerCase{"PickupDestroysPlayer", NoPlayerAction,
                    [](Scene& s, GameObject& player, GameObject&) { s.Destroy(player); },
                    {"Player enter Pickup", "Player/2 enter Pickup", "Pickup enter Player", "Pickup exit Player"},
                    {}},
        HandlerCase{"PickupDeactivatesPlayer", NoPlayerAction,
                    [](Scene&, GameObject& player, GameObject&) { player.SetActive(false); },
                    {"Player enter Pickup", "Player/2 enter Pickup", "Pickup enter Player", "Pickup exit Player"},
                    {}},
        // The player was told, the pickup was not: nobody is owed an exit.
        HandlerCase{"PlayerDisablesItsOwnCollider",
                    [](Scene&, GameObject& player, GameObject&, GameObject&) {
                        player.GetComponent<Collider2D>()->SetEnabled(false);
                    },
                    NoPickupAction, {"Player enter Pickup", "Player/2 enter Pickup"}, {}},
        HandlerCase{"PlayerAddsAColliderElsewhere",
                    [](Scene&, GameObject&, GameObject&, GameObject& late) {
                        // Placed at x = -0.5, it is 0.5 from the player and 1.0 from the pickup,
                        // with a reach of 0.8, so it meets the player alone. Having joined during
                        // the dispatch, it is paired in the next step.
                        late.AddComponent<CircleCollider2D>().radius = 0.4f;
                    },
                    NoPickupAction, {"Player enter Pickup", "Player/2 enter Pickup", "Pickup enter Player"},
                    {"Player enter Late", "Player/2 enter Late", "Late enter Player"}}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

// Keeps the set of colliders its object is inside, from the messages alone.
class OverlapTracker : public Component {
public:
    // The pointers are only compared and never followed, so an entry may stay here after its
    // collider is gone.
    std::vector<Collider2D*> inside;
    int faults = 0;
    bool strict = true;  // a second enter without an exit between is a fault too
    void OnTriggerEnter2D(Collider2D& other) override {
        // A repeated enter is not stored twice, so a single exit still clears the entry.
        if (std::find(inside.begin(), inside.end(), &other) != inside.end()) {
            if (strict) ++faults;
            return;
        }
        inside.push_back(&other);
    }
    void OnTriggerExit2D(Collider2D& other) override {
        auto it = std::find(inside.begin(), inside.end(), &other);
        if (it == inside.end()) {
            // An exit for a collider that was never entered, or was already left, counts as a
            // fault whatever strict says.
            ++faults;
        } else {
            inside.erase(it);
        }
    }
};

TEST_F(PhysicsTest, ManyMovingCirclesAgreeWithDistances) {
    // Sixty circles, a third of them at rest, the rest wandering; every frame the sets
    // built from the messages must match the true overlaps.
    constexpr int COUNT = 60;
    struct Body {
        GameObject* object;
        OverlapTracker* tracker;
        Vector2 velocity;
        float radius;
    };
    std::vector<Body> bodies;
    // A fixed seed gives the same circles and paths on each run, so a failure can be repeated from
    // its frame number.
    Random rng(7);
    for (int i = 0; i < COUNT; ++i) {
        GameObject& o = scene.CreateGameObject("c" + std::to_string(i));
        o.transform().localPosition = Vector3(rng.Range(-6.0f, 6.0f), rng.Range(-10.0f, 10.0f), 0.0f);
        auto& circle = o.AddComponent<CircleCollider2D>();
        circle.radius = rng.Range(0.3f, 0.8f);
        // Indexes 0, 3, 6 and so on stand still, which gives 20 resting circles and 40 moving
        // ones, and so pairs with no, one or two moving sides.
        const Vector2 v = (i % 3 == 0) ? Vector2(0.0f) : Vector2(rng.Range(-3.0f, 3.0f), rng.Range(-3.0f, 3.0f));
        bodies.push_back({&o, &o.AddComponent<OverlapTracker>(), v, circle.radius});
    }
    int checked = 0;
    for (int frame = 0; frame < 300; ++frame) {
        for (Body& b : bodies) {
            Vector3& p = b.object->transform().localPosition;
            p += Vector3(b.velocity * STEP, 0.0f);
            // The circle may stand slightly outside for one frame; its next move takes it back to
            // about where it was before.
            if (std::fabs(p.x) > 6.0f) b.velocity.x = -b.velocity.x;
            if (std::fabs(p.y) > 10.0f) b.velocity.y = -b.velocity.y;
        }
        Step();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // Each pair is visited in both orders, since both sides keep their own set and each
            // has to be right.
            for (std::size_t j = 0; j < bodies.size(); ++j) {
                if (i == j) continue;
                const Vector3 d = bodies[i].object->transform().position() - bodies[j].object->transform().position();
                // The distance between the edges, negative when the circles overlap. The objects
                // are unscaled, so the radius given to the collider is also its size in the world.
                const float gap = std::sqrt(d.x * d.x + d.y * d.y) - bodies[i].radius - bodies[j].radius;
                // Rounding may put a pair this close on either side, so neither answer counts as
                // wrong.
                if (std::fabs(gap) < 1e-3f) continue;  // too close to call
                const auto& inside = bodies[i].tracker->inside;
                Collider2D* other = bodies[j].object->GetComponent<Collider2D>();
                const bool told = std::find(inside.begin(), inside.end(), other) != inside.end();
                ASSERT_EQ(told, gap < 0.0f) << "frame " << frame << ": c" << i << " and c" << j;
                ++checked;
            }
        }
    }
    // There are 60 * 59 * 300 = 1062000 comparisons at most; this floor shows that the skip above
    // did not leave the test with little to check.
    EXPECT_GT(checked, 100000);
    for (const Body& b : bodies) EXPECT_EQ(b.tracker->faults, 0);
}

TEST_F(PhysicsTest, HandlersTearingEverythingDownStayConsistent) {
    // A heap of overlapping colliders whose handlers destroy, deactivate, disable, add
    // and move each other, switched back on every few frames. A leaver is not told its
    // exits, so only an exit without its enter is a fault here; the sanitizers watch the
    // rest.
    constexpr int COUNT = 12;
    // Handlers destroy some of these objects during the run, so each reference is tested before it
    // is used.
    std::vector<Ref<GameObject>> objects;
    std::vector<Collider2D*> queryOut;
    // The handlers draw from the scene's own generator, so seeding it fixes which of them act and
    // when.
    scene.random.Seed(11);
    for (int i = 0; i < COUNT; ++i) {
        // Even objects are boxes, each turned by a different angle, and odd ones circles. The
        // centres span only 1.1, so the heap starts with a great many overlaps.
        GameObject& o = Make("o" + std::to_string(i), (i % 2) ? Circle(1.0f) : Box(1.5f, 1.5f, 30.0f * i),
                             Vector2(0.1f * i, 0.0f));
        // An object that was switched off is not told its exits, so on coming back it may hear an
        // enter for a collider still in its set.
        o.AddComponent<OverlapTracker>().strict = false;
        objects.emplace_back(o);
        Scene* s = &scene;
        Log(o).onEnter = [s, i](Collider2D& other) {
            // About three enters in ten lead to an action, so the heap is not torn apart in the
            // first step.
            if (s->random.Value() < 0.7f) return;
            GameObject& target = other.gameObject();
            switch (i % 5) {
                // Of the indexes that reach this case, 0 is left out, so only objects 5 and 10
                // destroy what they touch.
                case 0: if (i > 0) s->Destroy(target); break;
                case 1: target.SetActive(false); break;
                case 2: other.SetEnabled(false); break;
                // A new collider joins on an object that is part of the contact being sent, so the
                // set of colliders grows during the dispatch.
                case 3: target.AddComponent<CircleCollider2D>(); break;
                default: other.transform().localPosition.x += 5.0f; break;
            }
        };
        // Queries from inside a handler see a world that is changing under them.
        Log(o).onExit = [s, out = &queryOut](Collider2D&) { s->physics.OverlapCircleAll({0, 0}, 3.0f, *out); };
    }
    for (int frame = 0; frame < 24; ++frame) {
        Step();
        // The repair below runs after frames 3, 7, 11 and so on, leaving the handlers four steps
        // of disorder each time.
        if (frame % 4 != 3) continue;
        for (const Ref<GameObject>& o : objects) {
            if (!o) continue;
            o->SetActive(true);
            // Brings all the survivors back to one spot, so they overlap again and the next steps
            // have new enters to send.
            o->transform().localPosition.x = 0.0f;
            std::vector<Collider2D*> colliders;
            // Asks for all colliders, because handlers may have added more to this object and
            // disabled some of them.
            o->GetComponents(colliders);
            for (Collider2D* c : colliders) c->SetEnabled(true);
        }
    }
    int alive = 0;
    for (const Ref<GameObject>& o : objects) {
        if (!o) continue;
        ++alive;
        EXPECT_EQ(o->GetComponent<OverlapTracker>()->faults, 0) << o->name;
    }
    // Some must survive, or the fault check above would have looked at nothing; the next line
    // makes sure that destruction took place as well.
    EXPECT_GT(alive, 0);
    EXPECT_LT(alive, COUNT) << "some handler destroyed something";
    scene.Unload();  // while queryOut, which the handlers use, is still here
}

}  // namespace
