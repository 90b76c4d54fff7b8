// How tweens and trigger physics meet inside one scene frame: callbacks of the tween step
// that switch colliders off or destroy their objects, and a teardown with both still live.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CircleCollider2D.h"
#include "platform/Scene.h"
#include "platform/TweenManager.h"
#include "support/SceneFixture.h"

namespace {

class Journal : public Component {
public:
    std::vector<std::string>* lines = nullptr;
    void OnTriggerEnter2D(Collider2D& other) override { lines->push_back(gameObject().name + " enter " + other.gameObject().name); }
    void OnTriggerExit2D(Collider2D& other) override { lines->push_back(gameObject().name + " exit " + other.gameObject().name); }
};

class TweenPhysicsTest : public SceneFixture {
protected:
    void TearDown() override { scene.Unload(); }
    GameObject& Trigger(const std::string& name, Vector2 at) {
        GameObject& o = scene.CreateGameObject(name);
        o.transform().localPosition = Vector3(at, 0.0f);
        o.AddComponent<Journal>().lines = &lines;
        o.AddComponent<CircleCollider2D>().radius = 0.5f;
        return o;
    }
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(TweenPhysicsTest, TweenCallbacksSwitchingCollidersOffTellPartnersAtOnceAndTeardownIsClean) {
    GameObject& a = Trigger("a", {0, 0});
    GameObject& b = Trigger("b", {0.5f, 0});
    Step();
    ASSERT_EQ(lines.size(), 2u);
    lines.clear();
    // A tween moves b; its OnComplete deactivates b and destroys a: a hears the exit
    // inside the tween step, and a (pending destroy) still runs its own tween this frame.
    Tween ta = scene.tweens.DoLocalMoveY(a.transform(), 0.1f, 0.05f);
    scene.tweens.DoLocalMoveY(b.transform(), 0.1f, 0.02f).OnComplete([&] {
        b.SetActive(false);
        scene.Destroy(a);
    });
    Step(2);
    EXPECT_EQ(lines, std::vector<std::string>{"a exit b"});
    EXPECT_TRUE(ta.IsActive());  // a went at the end of that frame; its tween dies next step
    Step();
    EXPECT_FALSE(ta.IsActive());
    // An object made overlapping another hears the enter on the next step.
    b.SetActive(true);
    GameObject& c = Trigger("c", {0.5f, 0.1f});
    (void)c;
    lines.clear();
    Step();
    EXPECT_EQ(lines, (std::vector<std::string>{"b enter c", "c enter b"}));
    // Live tweens, sequences and overlaps at unload.
    scene.tweens.DoLocalMoveX(b.transform(), 3.0f, 1.0f);
    scene.tweens.CreateSequence().Append(scene.tweens.DoScale(b.transform(), 2.0f, 1.0f)).SetLoops(-1);
    Step();
    scene.Unload();
    Step(2);
    EXPECT_EQ(scene.tweens.activeTweenCount(), 0);
    EXPECT_EQ(scene.physics.colliderCount(), 0);
}
