/*
 * Pins down when a scene calls its components' hooks, when destroying and deactivating take
 * effect, what lookups answer, how poses and Euler angles combine, and how the stages of one frame
 * follow each other. Spies append a line to a journal the test owns; a test builds objects, loads
 * the scene, steps it frame by frame and compares the journal with an exact sequence. Hooks can
 * also run inside calls such as SetActive or Instantiate, so where a test takes the journal
 * decides what it proves. Spies refer to the journal without owning it, so it has to outlive their
 * last hook.
 */
#include <string>
#include <vector>

#include "platform/CircleCollider2D.h"
#include "support/SceneFixture.h"

namespace {

// Records every hook as "name:Hook" into a shared journal.
class Spy : public Component {
public:
    Spy(std::vector<std::string>& journal, std::string id) : _journal(journal), _id(std::move(id)) {}
    // A hook writes its own line before it calls its callback, so whatever the callback journals
    // comes after it. Empty callbacks are skipped. AddComponent on an object already awake runs
    // Awake before it returns, too early for an onAwake assigned afterwards; set it inside an
    // Instantiate builder instead.
    InplaceFunction<void()> onAwake, onStart, onUpdate, onDestroy;

    void Awake() override { Note("Awake"); if (onAwake) onAwake(); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); if (onStart) onStart(); }
    void Update() override { Note("Update"); if (onUpdate) onUpdate(); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); if (onDestroy) onDestroy(); }

private:
    void Note(const char* hook) { _journal.push_back(_id + ":" + hook); }
    std::vector<std::string>& _journal;
    std::string _id;
};

class LifecycleTest : public SceneFixture {
protected:
    // The journal dies before the base's scene; unload while it is still there.
    void TearDown() override { scene.Unload(); }
    // The object and its spy share the id, so a name in the journal is also the name that Find
    // takes. The returned reference is good until the spy is destroyed at the end of a frame.
    Spy& MakeSpy(const std::string& id, Transform* parent = nullptr) {
        return scene.CreateGameObject(id, parent).AddComponent<Spy>(journal, id);
    }
    // Swapping empties the journal, so the next take holds just the later hooks, while the vector
    // the spies refer to stays the same object.
    std::vector<std::string> TakeJournal() {
        std::vector<std::string> j;
        j.swap(journal);
        return j;
    }
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

// Awake and OnEnable run as a pair per object, in creation order, and not all Awakes first. Start,
// Update and LateUpdate each go through all the objects before the next stage begins.
TEST_F(LifecycleTest, LoadWakesEveryObjectBeforeAnyStart) {
    MakeSpy("a");
    Spy& b = MakeSpy("b");
    MakeSpy("c", &b.transform());
    EXPECT_TRUE(journal.empty()) << "nothing runs before the scene loads";
    scene.Load();
    EXPECT_EQ(TakeJournal(), (Journal{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "c:Awake", "c:OnEnable"}));
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a:Start", "b:Start", "c:Start", "a:Update", "b:Update", "c:Update",
                                      "a:LateUpdate", "b:LateUpdate", "c:LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveAtLoadWakesOnFirstActivation) {
    Spy& a = MakeSpy("a");
    // Set inactive before the load, the object gets no hook at all, not even OnDisable, since it
    // was never enabled.
    a.gameObject().SetActive(false);
    scene.Load();
    Step();
    EXPECT_TRUE(TakeJournal().empty());
    a.gameObject().SetActive(true);
    EXPECT_EQ(TakeJournal(), (Journal{"a:Awake", "a:OnEnable"}));
    // Activation ran Awake and OnEnable inside SetActive; Start still waits for the next step and
    // comes right before the first Update.
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, InstantiateDuringUpdateWakesAtOnceAndStartsNextFrame) {
    Spy& maker = MakeSpy("maker");
    bool made = false;
    maker.onUpdate = [&] {
        // The flag limits this to one new object; without it each later Update would make another,
        // and the second journal would not match.
        if (made) return;
        made = true;
        scene.Instantiate([&](GameObject& root) { root.AddComponent<Spy>(journal, "made"); });
        journal.push_back("after-instantiate");
    };
    scene.Load();
    TakeJournal();
    Step();
    // made:Awake stands before after-instantiate, so the new object is awake when Instantiate
    // returns. It gets neither Update nor LateUpdate in the frame that made it.
    EXPECT_EQ(TakeJournal(), (Journal{"maker:Start", "maker:Update", "made:Awake", "made:OnEnable",
                                      "after-instantiate", "maker:LateUpdate"}));
    // Starts run ahead of all Updates, so made:Start comes even before the Update of the older
    // maker.
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"made:Start", "maker:Update", "made:Update", "maker:LateUpdate",
                                      "made:LateUpdate"}));
}

TEST_F(LifecycleTest, TemplateTreeWakesOnlyAfterItIsBuilt) {
    scene.Load();
    bool childSeenAtAwake = false;
    // The scene is already loaded, yet hooks hold off until the builder returns; that leaves time
    // to set onAwake and add the child. childCount is what proves the child is there, since
    // GetComponentInChildren can also answer with root's own spy.
    scene.Instantiate([&](GameObject& root) {
        Spy& parentSpy = root.AddComponent<Spy>(journal, "root");
        parentSpy.onAwake = [&] { childSeenAtAwake = root.GetComponentInChildren<Spy>() != nullptr &&
                                                      root.transform().childCount() == 1; };
        scene.CreateGameObject("child", &root.transform()).AddComponent<Spy>(journal, "child");
    });
    EXPECT_TRUE(childSeenAtAwake);
    EXPECT_EQ(TakeJournal(), (Journal{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndObjectIsFoundUntilThen) {
    Spy& victim = MakeSpy("victim");
    victim.gameObject().tag = "Enemy";
    Spy& killer = MakeSpy("killer");
    Ref<GameObject> victimRef(victim.gameObject());
    bool foundAfterDestroy = false;
    killer.onUpdate = [&] {
        // The Ref turns to none after the victim is gone, so an Update in a later frame must not
        // dereference it.
        if (!victimRef) return;
        scene.Destroy(*victimRef);
        foundAfterDestroy = scene.FindWithTag("Enemy") != nullptr && victimRef->GetComponent<Spy>() != nullptr;
    };
    scene.Load();
    Step();
    EXPECT_TRUE(foundAfterDestroy);
    const Journal j = TakeJournal();
    ASSERT_GE(j.size(), 3u);
    // Just the tail is compared: the earlier lines are the wake-up and the frame's normal hooks,
    // and destruction comes after all of them.
    EXPECT_EQ((Journal(j.end() - 2, j.end())), (Journal{"victim:OnDisable", "victim:OnDestroy"}));
    EXPECT_FALSE(victimRef) << "a Ref reads as none once its object is gone";
    EXPECT_EQ(scene.FindWithTag("Enemy"), nullptr);
}

TEST_F(LifecycleTest, DestroyTakesChildrenFirstAndTheirOnDestroySeesTheParent) {
    Spy& parent = MakeSpy("parent");
    Spy& child = MakeSpy("child", &parent.transform());
    bool parentVisible = false;
    // Asks from inside the child's OnDestroy, the last moment at which its link to the parent can
    // be read.
    child.onDestroy = [&] { parentVisible = child.transform().parent() == &parent.transform(); };
    scene.Load();
    Step();
    TakeJournal();
    scene.Destroy(parent.gameObject());
    Step();
    const Journal j = TakeJournal();
    // The child goes through both of its hooks before the parent's OnDisable. Deactivating runs
    // the other way, parent first.
    EXPECT_EQ((Journal(j.end() - 4, j.end())),
              (Journal{"child:OnDisable", "child:OnDestroy", "parent:OnDisable", "parent:OnDestroy"}));
    EXPECT_TRUE(parentVisible);
    EXPECT_EQ(scene.objectCount(), 0);
}

TEST_F(LifecycleTest, RemoveComponentIsDeferredLikeDestroy) {
    Spy& s = MakeSpy("s");
    GameObject& o = s.gameObject();
    scene.Load();
    Step();
    TakeJournal();
    // Set after the first step, so the spy destroys itself in its second frame, from its own
    // Update. It is still found right afterwards and still gets that frame's LateUpdate.
    s.onUpdate = [&] {
        scene.Destroy(s);
        journal.push_back(o.GetComponent<Spy>() ? "still-found" : "gone");
    };
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"s:Update", "still-found", "s:LateUpdate", "s:OnDisable", "s:OnDestroy"}));
    // The spy is gone once that step ends, so from here on the test uses o, which outlives its
    // component.
    EXPECT_EQ(o.GetComponent<Spy>(), nullptr);
    Step();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(LifecycleTest, DeactivationTakesEffectAtOnceForTheWholeSubtree) {
    Spy& parent = MakeSpy("parent");
    MakeSpy("child", &parent.transform());
    scene.Load();
    Step();
    TakeJournal();
    parent.gameObject().SetActive(false);
    // The hooks ran inside SetActive, with no step between, and the parent's came before the
    // child's. Awake is not repeated when the subtree comes back below.
    EXPECT_EQ(TakeJournal(), (Journal{"parent:OnDisable", "child:OnDisable"}));
    Step();
    EXPECT_TRUE(TakeJournal().empty());
    parent.gameObject().SetActive(true);
    EXPECT_EQ(TakeJournal(), (Journal{"parent:OnEnable", "child:OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentIsAwokenButNotStartedUntilEnabled) {
    Spy& s = MakeSpy("s");
    s.SetEnabled(false);
    scene.Load();
    Step();
    // Unlike a component on an inactive object, which gets nothing, a disabled one is awoken at
    // load; OnEnable and Start wait for SetEnabled(true).
    EXPECT_EQ(TakeJournal(), (Journal{"s:Awake"}));
    s.SetEnabled(true);
    EXPECT_EQ(TakeJournal(), (Journal{"s:OnEnable"}));
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"s:Start", "s:Update", "s:LateUpdate"}));
}

TEST_F(LifecycleTest, AddComponentAtRunTimeWakesAtOnce) {
    GameObject& o = scene.CreateGameObject("o");
    scene.Load();
    Step();
    o.AddComponent<Spy>(journal, "late");
    EXPECT_EQ(TakeJournal(), (Journal{"late:Awake", "late:OnEnable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDeactivates) {
    Spy& hidden = MakeSpy("hidden");
    Spy& s = MakeSpy("s");
    hidden.gameObject().SetActive(false);
    scene.Load();
    // Drops the Awake and OnEnable that s got at load, so the next take shows just what SetParent
    // caused.
    TakeJournal();
    s.transform().SetParent(&hidden.transform());
    EXPECT_EQ(TakeJournal(), (Journal{"s:OnDisable"}));
    // s itself was never set inactive; the answer is false because of the parent above it.
    EXPECT_FALSE(s.gameObject().activeInHierarchy());
}

TEST_F(LifecycleTest, LookupsByTagNameAndComponent) {
    Spy& root = MakeSpy("root");
    root.gameObject().tag = "Player";
    Spy& child = MakeSpy("head", &root.transform());
    child.gameObject().tag = "PlayerChainHead";
    scene.Load();
    EXPECT_EQ(scene.FindWithTag("PlayerChainHead"), &child.gameObject());
    EXPECT_EQ(scene.Find("root"), &root.gameObject());
    // The search upwards begins at the object itself, so the child's own spy wins over the one on
    // root.
    EXPECT_EQ(child.gameObject().GetComponentInParent<Spy>(), &child);
    EXPECT_EQ(root.transform().Find("head"), &child.transform());
    std::vector<Spy*> all;
    root.gameObject().GetComponentsInChildren(all);
    EXPECT_EQ(all.size(), 2u);
    child.gameObject().SetActive(false);
    EXPECT_EQ(scene.FindWithTag("PlayerChainHead"), nullptr) << "lookups skip inactive objects";
    // The search downwards includes the starting object as well, so root's own spy is found
    // although its child is inactive.
    EXPECT_EQ(root.gameObject().GetComponentInChildren<Spy>(), &root);
    all.clear();
    root.gameObject().GetComponentsInChildren(all, /*includeInactive=*/true);
    EXPECT_EQ(all.size(), 2u);

    Spy& grandchild = MakeSpy("eye", &child.transform());
    EXPECT_EQ(root.transform().Find("eye"), nullptr) << "Find looks at direct children only";
    EXPECT_EQ(root.transform().FindInDescendants("eye"), &grandchild.transform()) << "inactive ones too";
    EXPECT_EQ(root.transform().FindInDescendants("nose"), nullptr);
}

// GetComponent remembers its answers per type: they must follow every add and removal,
// and a base class finds the derived component as before.
TEST_F(LifecycleTest, GetComponentFollowsAddsAndRemovals) {
    struct Base : Component {};
    struct Derived : Base {};
    struct Other : Component {};
    GameObject& o = scene.CreateGameObject("o");
    scene.Load();
    // Both misses are asked for before anything is added, so that there is a remembered none for
    // Base which adding a Derived has to drop.
    EXPECT_EQ(o.GetComponent<Base>(), nullptr);
    EXPECT_EQ(o.GetComponent<Other>(), nullptr);
    Derived& d = o.AddComponent<Derived>();
    EXPECT_EQ(o.GetComponent<Base>(), &d) << "a remembered miss is forgotten when a component comes";
    EXPECT_EQ(o.GetComponent<Derived>(), &d);
    EXPECT_EQ(o.GetComponent<const Base>(), &d);
    // Adding a Derived must not turn the miss for an unrelated type into a hit.
    EXPECT_EQ(o.GetComponent<Other>(), nullptr);
    Other& other = o.AddComponent<Other>();
    EXPECT_EQ(o.GetComponent<Other>(), &other);
    EXPECT_EQ(o.GetComponent<Base>(), &d);
    scene.Destroy(d);
    Step();
    EXPECT_EQ(o.GetComponent<Base>(), nullptr) << "nor a destroyed one found after its frame";
    EXPECT_EQ(o.GetComponent<Derived>(), nullptr);
    // Removing one component leaves the answers for those that stay as they were.
    EXPECT_EQ(o.GetComponent<Other>(), &other);
}

TEST(TransformTest, WorldPoseThroughParents) {
    Scene scene;
    GameObject& parent = scene.CreateGameObject("p");
    GameObject& child = scene.CreateGameObject("c", &parent.transform());
    parent.transform().localPosition = {1, 2, 3};
    parent.transform().SetLocalEulerAngles({0, 0, 90});
    parent.transform().localScale = Vector3(2.0f);
    child.transform().localPosition = {1, 0, 0};
    // The parent applies scale, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), the
    // 90 degree turn about z makes it (0, 2, 0), and adding (1, 2, 3) gives (1, 4, 3).
    const Vector3 p = child.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    // SetPosition takes a world position and has to undo the parent. From (-1, -2, -3) relative to
    // it, turning back gives (-2, 1, -3) and halving gives a local position of (-1, 0.5, -1.5).
    child.transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(child.transform().position()), 0.0f, 1e-5f);
    // Re-parenting keeps the world pose by default.
    child.transform().SetParent(nullptr);
    EXPECT_NEAR(glm::length(child.transform().position()), 0.0f, 1e-5f);
    // With no parent left, the local scale has to carry what the parent gave: 1 times 2.
    EXPECT_NEAR(child.transform().localScale.x, 2.0f, 1e-5f);
}

struct EulerCase {
    Vector3 degrees;
};
class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesComeBackInZeroTo360) {
    const Vector3 in = GetParam().degrees;
    const Vector3 out = math::ToEuler(math::Euler(in));
    const Quaternion a = math::Euler(in), b = math::Euler(out);
    // Compares rotations and not angles, since different triples can mean the same turn. A
    // quaternion and its negative are the same rotation too, so a dot product of -1 is as good as
    // 1.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(out[i], 0.0f);
        EXPECT_LT(out[i], 360.0f);
    }
}
// Negative angles test the wrap, as -15 can come back as 345. With x at 90 or 270 the y and z
// turns share an axis, so the triple is not unique and just the rotation can be compared.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{0, 90, 0}}, EulerCase{{30, 45, 60}},
                                           EulerCase{{-30, 200, 10}}, EulerCase{{90, 10, 0}},
                                           EulerCase{{270, 0, 15}}, EulerCase{{0, 0, -15}}));

TEST(EulerOrder, ZThenXThenY) {
    // z then x then y: (90, 90, 0) takes +z to +x via x first then y.
    const Vector3 v = math::Euler({90, 90, 0}) * Vector3(0, 0, 1);
    // The x turn takes +z to -y, and the y turn about the vertical leaves it there. With y first,
    // +z would go to +x, the x turn would not move it, and y would be 0.
    EXPECT_NEAR(v.y, -1.0f, 1e-5f);
    const Vector3 w = math::Euler({0, 90, 90}) * Vector3(1, 0, 0);
    // z turns +x to +y, then y about the vertical leaves it.
    EXPECT_NEAR(w.y, 1.0f, 1e-5f);
    EXPECT_NEAR(math::ToEuler(math::Euler({0, 30, 0})).y, 30.0f, 1e-4f);
}

}  // namespace

namespace {

// One frame touching every stage, each writing its name into the journal.
class StageSpy : public Component {
public:
    // Must be set before the first step: Start, OnTriggerEnter2D and OnDestroy write through it
    // without a check.
    std::vector<std::string>* journal = nullptr;
    // Update and LateUpdate stay silent until this is set. The frame test arms one of its two
    // spies, so those stages show up once.
    bool armed = false;
    void Start() override { journal->push_back("start"); }
    void OnTriggerEnter2D(Collider2D&) override { journal->push_back("trigger"); }
    void Update() override {
        if (!armed) return;
        journal->push_back(scene().input.GetPointerDown() ? "update(tap)" : "update");
    }
    void LateUpdate() override {
        if (armed) journal->push_back("late");
    }
    void OnDestroy() override { journal->push_back("destroy"); }
    // Started between two steps, it goes on in the next one after the Updates, and its second wait
    // brings it back in the same frame, after rendering.
    Sequence Resume() {
        co_await WaitForNextFrame();
        journal->push_back("sequence");
        co_await WaitForEndOfFrame();
        journal->push_back("end-of-frame");
    }
};

class JournalRenderer : public IFrameRenderer {
public:
    explicit JournalRenderer(std::vector<std::string>& j) : _journal(j) {}
    void Render(Scene&) override { _journal.push_back("render"); }

private:
    std::vector<std::string>& _journal;
};

TEST(FrameOrderTest, EveryStageInTheDocumentedOrder) {
    std::vector<std::string> journal;
    JournalRenderer renderer(journal);
    // Declared after the journal and the renderer, so it is destroyed before either of them.
    Scene scene;
    scene.renderer = &renderer;
    GameObject& a = scene.CreateGameObject("a");
    auto& spy = a.AddComponent<StageSpy>();
    spy.journal = &journal;
    a.AddComponent<CircleCollider2D>();
    scene.Load();
    // Uses up the Start of a, so that the start in the measured frame can be just b's.
    scene.Step(1.0f / 60.0f);
    spy.armed = true;
    spy.StartSequence(spy.Resume());
    float tweened = 0.0f;
    scene.tweens.DoFloat([&] { return tweened; }, [&](float v) {
        tweened = v;
        journal.push_back("tween");
    }, 1.0f, 10.0f);
    GameObject& b = scene.CreateGameObject("b");  // overlaps a from its first step
    b.AddComponent<CircleCollider2D>();
    b.AddComponent<StageSpy>().journal = &journal;
    scene.dispatcher.Post([&] { journal.push_back("dispatch"); });
    scene.input.PushPointerDown(10, 10);
    // Destroyed before its first step, b still gets Start and its trigger call, and goes at the
    // very end of the frame.
    scene.Destroy(b);
    journal.clear();

    scene.Step(1.0f / 60.0f);
    // start and destroy are b's; trigger comes twice because each of the two overlapping spies is
    // told; the armed a writes update(tap) and late.
    EXPECT_EQ(journal, (std::vector<std::string>{"dispatch", "start", "trigger", "trigger", "update(tap)", "sequence",
                                                 "tween", "late", "render", "end-of-frame", "destroy"}));
    scene.renderer = nullptr;
}

}  // namespace
