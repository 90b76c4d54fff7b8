// Pooled objects behave as instantiated ones would: a hand-out wakes like Instantiate, a
// release goes where Destroy would, and nothing of one use leaks into the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "support/AllocationCounter.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// Records its hooks, and optionally releases its object in its first Update.
class Spy : public Component {
public:
    // Each hook uses this pointer without a check, so the template sets it straight after
    // AddComponent, before the first hook runs.
    std::vector<std::string>* calls = nullptr;
    bool releaseInUpdate = false;
    void Awake() override { calls->push_back("Awake"); }
    void OnEnable() override { calls->push_back("OnEnable"); }
    void Start() override { calls->push_back("Start"); }
    void Update() override {
        calls->push_back("Update");
        if (releaseInUpdate) ObjectPool::Release(gameObject());
    }
    void OnDisable() override { calls->push_back("OnDisable"); }
};

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Load();
        // The scale of 2 and the child at (0, 1, 0) are the pose that later uses must start from
        // again, whatever an earlier use did to them.
        tpl = [this](GameObject& root) {
            root.transform().localScale = Vector3(2.0f);
            root.AddComponent<Spy>().calls = &calls;
            GameObject& child = root.scene().CreateGameObject("Child", &root.transform());
            child.transform().localPosition = Vector3(0.0f, 1.0f, 0.0f);
        };
        pool.Fill(scene, tpl, 2);
        // Filling already runs hooks such as Awake; dropping them here leaves each test with only
        // what its own hand-outs cause.
        calls.clear();
    }
    Spy& SpyOf(GameObject& o) { return *o.GetComponent<Spy>(); }

    std::vector<std::string> calls;  // outlives the scene, whose teardown still calls in
    Scene scene;
    Template tpl;
    ObjectPool pool;
};

TEST_F(ObjectPoolTest, AHandOutWakesAsInstantiateWouldAndAwakeRunsOnlyAtFilling) {
    ASSERT_EQ(pool.size(), 2);
    EXPECT_EQ(pool.inPlayCount(), 0);
    GameObject* first = nullptr;
    // The second round expects exactly the same hooks as the first: a reused object gets OnEnable
    // and Start again, but no second Awake.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE("use " + std::to_string(use));
        GameObject* o = pool.Take();
        ASSERT_NE(o, nullptr);
        if (use == 0) first = o;
        EXPECT_EQ(o, first) << "a free object is handed out again";
        EXPECT_EQ(pool.inPlayCount(), 1);
        EXPECT_EQ(calls, (std::vector<std::string>{"OnEnable"}));
        scene.Step(STEP);
        EXPECT_EQ(calls, (std::vector<std::string>{"OnEnable", "Start", "Update"})) << "Start again before its first Update";
        ObjectPool::Release(*o);
        // A release is completed at the end of a frame, so the count falls to 0 only after this
        // step.
        scene.Step(STEP);
        EXPECT_EQ(pool.inPlayCount(), 0);
        calls.clear();
    }
}

TEST_F(ObjectPoolTest, AReleaseLivesOutItsFrameAndItsLeaseThenReadsNone) {
    GameObject* o = pool.Take();
    SpyOf(*o).releaseInUpdate = true;
    ObjectPool::Lease lease(o);
    scene.Step(STEP);  // Start, Update releases, the frame ends
    EXPECT_EQ(calls, (std::vector<std::string>{"OnEnable", "Start", "Update", "OnDisable"}));
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(lease);
    // The flag stays set on the component, and a later use of this object would release itself in
    // its first Update.
    SpyOf(*o).releaseInUpdate = false;

    // Released and handed out again in the same frame: the new use stays in play.
    GameObject* again = pool.Take();
    ObjectPool::Lease second(again);
    ObjectPool::Release(*again);
    // The pool holds two objects and one is still waiting for its release to finish, so this must
    // be the other one.
    GameObject* third = pool.Take();
    EXPECT_NE(third, again) << "a pending release still counts as in play";
    EXPECT_TRUE(second) << "in play until the end of its frame";
    scene.Step(STEP);
    EXPECT_FALSE(second);
    EXPECT_TRUE(third->activeSelf());
}

TEST_F(ObjectPoolTest, EveryUseStartsFromThePoseAndTweensOfNoEarlierOne) {
    Transform& parent = scene.CreateGameObject("Parent").transform();
    parent.localPosition = Vector3(10.0f, 0.0f, 0.0f);
    GameObject* o = pool.Take(&parent);
    Transform& child = *o->transform().GetChild(0);
    // Everything a use can leave behind is changed here: the parent, the root's scale, the child's
    // position, and a ten-second tween that is still running at the release.
    o->transform().localScale = Vector3(5.0f);
    child.localPosition = Vector3(3.0f);
    scene.tweens.DoScale(o->transform(), Vector3(9.0f), 10.0f);
    ObjectPool::Release(*o);
    scene.Step(STEP);
    EXPECT_EQ(pool.Take(), o);
    EXPECT_EQ(o->transform().parent(), nullptr);
    EXPECT_EQ(o->transform().localScale, Vector3(2.0f));
    EXPECT_EQ(child.localPosition, Vector3(0.0f, 1.0f, 0.0f));
    // A tween that survived the release would have moved the scale away from 2 within these
    // frames.
    for (int i = 0; i < 5; ++i) scene.Step(STEP);
    EXPECT_EQ(o->transform().localScale, Vector3(2.0f)) << "the last use's tween must not reach the next";

    // At a world pose, as Instantiate(tpl, position, rotation, parent) places it.
    ObjectPool::Release(*o);
    scene.Step(STEP);
    const Quaternion turn = math::AngleAxis(90.0f, Vector3(0, 0, 1));
    GameObject* placed = pool.Take(Vector3(1.0f, 2.0f, 3.0f), turn, &parent);
    EXPECT_EQ(placed->transform().parent(), &parent);
    // The position asked for is a world one although the parent stands at x = 10, so the local x
    // has to become -9. Going through the parent may round, hence the tolerance.
    EXPECT_NEAR(glm::length(placed->transform().position() - Vector3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(placed->transform().localScale, Vector3(2.0f));
}

TEST_F(ObjectPoolTest, GrowsOnlyPastWhatIsInPlayAndThenReusesWithoutAllocating) {
    GameObject* a = pool.Take();
    GameObject* b = pool.Take();
    GameObject* c = pool.Take();  // both in play: one more
    EXPECT_EQ(pool.size(), 3);
    EXPECT_TRUE(a != b && b != c && a != c);
    // All three go back before counting starts, so the loop below, which takes two at a time,
    // never needs a fourth object.
    for (GameObject* o : {a, b, c}) ObjectPool::Release(*o);
    scene.Step(STEP);
    scene.Step(STEP);

    // Thirty rounds of two objects record far fewer than 1024 hooks, so the vector does not grow
    // while counting, and the hook names are short enough for the usual small-string buffer.
    calls.reserve(1024);  // the spies' own record must not count
    AllocationCounter counter;
    for (int i = 0; i < 30; ++i) {
        GameObject* x = pool.Take();
        GameObject* y = pool.Take();
        scene.Step(STEP);
        ObjectPool::Release(*x);
        ObjectPool::Release(*y);
        scene.Step(STEP);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(pool.size(), 3);
}

TEST_F(ObjectPoolTest, ReleasingAnObjectNoPoolMadeDestroysIt) {
    // Made by the scene directly, so no pool has a place to take it back to.
    GameObject& plain = scene.Instantiate(tpl);
    ObjectPool::Lease lease(&plain);
    EXPECT_TRUE(lease);
    ObjectPool::Release(plain);
    // The destruction is pending at once but carried out at the end of the frame, which is why the
    // lease is read again only after the step.
    EXPECT_TRUE(plain.isDestroyPending());
    scene.Step(STEP);
    EXPECT_FALSE(lease);
}

}  // namespace
