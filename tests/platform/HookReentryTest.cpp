// Hook-order and teardown cases that hooks themselves provoke: a component that changes
// its own enabled flag, its components or its place in the tree from inside a hook.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/MathTypes.h"
#include "support/SceneFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Journals every hook as "id:Hook"; the optional actions run inside the named hook.
class Probe : public Component {
public:
    Probe(Journal& journal, std::string id) : _journal(journal), _id(std::move(id)) {}
    InplaceFunction<void(Probe&)> onAwake, onDisable;

    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
        Note("AwakeEnd");
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override {
        Note("OnDisable");
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) { _journal.push_back(_id + ":" + hook); }
    Journal& _journal;
    std::string _id;
};

class HookReentryTest : public SceneFixture {
protected:
    void TearDown() override { scene.Unload(); }
    Probe& MakeProbe(const std::string& id, Transform* parent = nullptr) {
        return scene.CreateGameObject(id, parent).AddComponent<Probe>(journal, id);
    }
    Journal Take() {
        Journal j;
        j.swap(journal);
        return j;
    }
    Journal journal;
};

// A component that switches itself off in Awake never had OnEnable, so it must not get
// OnDisable either; it starts once it is switched on.
TEST_F(HookReentryTest, DisablingItselfInAwakeIsNotAnOnDisable) {
    Probe& a = MakeProbe("a");
    a.onAwake = [](Probe& self) { self.SetEnabled(false); };
    scene.Load();
    Step();
    EXPECT_EQ(Take(), (Journal{"a:Awake", "a:AwakeEnd"}));
    a.SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Journal{"a:OnEnable", "a:Start", "a:Update"}));
}

// AddComponent inside Awake wakes the new component at once, but the caller's own
// OnEnable still comes after its Awake has returned.
TEST_F(HookReentryTest, AddComponentInAwakeKeepsTheCallersOnEnableAfterItsAwake) {
    Probe& a = MakeProbe("a");
    a.onAwake = [this](Probe& self) { self.gameObject().AddComponent<Probe>(journal, "b"); };
    scene.Load();
    EXPECT_EQ(Take(), (Journal{"a:Awake", "b:Awake", "b:AwakeEnd", "b:OnEnable", "a:AwakeEnd", "a:OnEnable"}));
}

// A child that leaves its parent from inside its own hook must not make the walk over
// the parent's children skip the next sibling, neither on the way up nor on the way down.
TEST_F(HookReentryTest, ChildLeavingItsParentInAHookDoesNotHideItsSibling) {
    Probe& up = MakeProbe("up");
    MakeProbe("up1", &up.transform()).onAwake = [](Probe& self) { self.transform().SetParent(nullptr); };
    MakeProbe("up2", &up.transform());
    Probe& down = MakeProbe("down");
    MakeProbe("down1", &down.transform()).onDisable = [](Probe& self) { self.transform().SetParent(nullptr); };
    MakeProbe("down2", &down.transform());
    scene.Load();
    Journal j = Take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "up2:OnEnable"), 1) << ::testing::PrintToString(j);
    Step();
    Take();

    down.gameObject().SetActive(false);
    j = Take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "down2:OnDisable"), 1) << ::testing::PrintToString(j);
    Step();
    j = Take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "down2:Update"), 0) << "its object is inactive";
}

// Objects or components that an OnDestroy attaches to its own dying object go with it.
// Left behind they keep pointers into the freed object: the child's parent, or the
// scene's component list. The scenario runs in a child process so that the address
// sanitizer's abort fails only this test.
class DestroyInHookDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

class AttachesInOnDestroy : public Component {
public:
    bool addChild = false;
    void OnDestroy() override {
        if (addChild) {
            scene().CreateGameObject("left-behind", &transform());
        } else {
            gameObject().AddComponent<AttachesInOnDestroy>();
        }
    }
};

void DestroyOneThatAttaches(bool addChild) {
    Scene scene;
    auto& c = scene.CreateGameObject("dying").AddComponent<AttachesInOnDestroy>();
    c.addChild = addChild;
    scene.Load();
    scene.Step(1.0f / 60.0f);
    scene.Destroy(c.gameObject());
    scene.Step(1.0f / 60.0f);
    const bool gone = scene.objectCount() == 0 && scene.FindObjectOfType<AttachesInOnDestroy>(true) == nullptr;
    scene.Step(1.0f / 60.0f);
    scene.Unload();
    std::exit(gone ? 0 : 3);
}

TEST_F(DestroyInHookDeathTest, ChildMadeInOnDestroyGoesWithItsParent) {
    EXPECT_EXIT(DestroyOneThatAttaches(true), ::testing::ExitedWithCode(0), "");
}

TEST_F(DestroyInHookDeathTest, ComponentAddedInOnDestroyGoesWithItsObject) {
    EXPECT_EXIT(DestroyOneThatAttaches(false), ::testing::ExitedWithCode(0), "");
}

// Read back angles must turn back into the same rotation also close to x = +-90: the
// band treated as locked must be no wider than float precision needs.
TEST(EulerLockTest, RoundTripHoldsNearTheLock) {
    for (float x : {89.75f, 89.8f, 89.9f, -89.8f}) {
        const Quaternion q = math::Euler(x, 30.0f, 90.0f);
        const Quaternion back = math::Euler(math::ToEuler(q));
        // Axis drift rather than the quaternion angle, whose float acos is too coarse here.
        float drift = 0.0f;
        for (const Vector3& axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
            drift = std::fmax(drift, glm::length(q * axis - back * axis));
        }
        EXPECT_LT(drift, 1e-3f) << "x=" << x << " (1e-3 is about 0.06 degrees)";
    }
}

}  // namespace
