/*
 * Starts coroutines on a component, steps a scene frame by frame and checks in which frame each
 * wait ends. Runner's coroutines write the current frame number into its log and the tests compare
 * that log, so a wait that ends a frame early or late gives a wrong entry. The fixture makes a
 * fresh runner and steps once before each test, which is why the expected numbers count from frame
 * 1. Later tests cover stopping, inactive objects and delayed calls.
 */
#include <string>
#include <vector>

#include "support/SceneFixture.h"

namespace {

// Runs the sequences under test and records what they see.
class Runner : public Component {
public:
    std::vector<std::string> log;
    bool flag = false;

    Sequence Seconds(float s) {
        log.push_back("begin@" + std::to_string(scene().time.frameCount));
        co_await WaitForSeconds(s);
        log.push_back("scaled@" + std::to_string(scene().time.frameCount));
    }
    Sequence Realtime(float s) {
        co_await WaitForSecondsRealtime(s);
        log.push_back("unscaled@" + std::to_string(scene().time.frameCount));
    }
    Sequence EndOfFrame() {
        co_await WaitForEndOfFrame();
        log.push_back("eof@" + std::to_string(scene().time.frameCount) + ":" + (lateSeen ? "after-late" : "before-late"));
        co_await WaitForNextFrame();
        log.push_back("next@" + std::to_string(scene().time.frameCount));
    }
    Sequence Until() {
        co_await WaitUntil{[this] { return flag; }};
        log.push_back("until@" + std::to_string(scene().time.frameCount));
    }
    // Has no end of its own. The frame it starts in adds no tick, so the log size equals the
    // number of later frames it lived through.
    Sequence Forever() {
        for (;;) {
            co_await WaitForNextFrame();
            log.push_back("tick");
        }
    }
    // The handle comes in by pointer because StartSequence returns it after the body has run to
    // its first wait. Reading *self before that wait would use a variable not yet assigned.
    Sequence StopsItself(SequenceHandle* self) {
        co_await WaitForNextFrame();
        StopSequence(*self);
        log.push_back("after-stop");  // runs on to the next wait, then is gone
        co_await WaitForNextFrame();
        log.push_back("never");
    }

    void LateUpdate() override { lateSeen = true; }
    bool lateSeen = false;
};

class SequenceTest : public SceneFixture {
protected:
    void SetUp() override {
        runner = &scene.CreateGameObject("runner").AddComponent<Runner>();
        scene.Load();
        Step();  // frame 1: Start has run
    }
    Runner* runner = nullptr;
};

TEST_F(SequenceTest, ScaledSecondsFollowTimeScaleAndUnscaledDoNot) {
    // 0.1 s is 6 frames of 1/60 s, so the unscaled wait ends in frame 1 + 6 = 7. Step(30) reaches
    // frame 31 with no scaled time gone, and six more frames at scale 1 end the other wait in
    // frame 37.
    scene.time.timeScale = 0.0f;
    runner->StartSequence(runner->Seconds(0.1f));
    runner->StartSequence(runner->Realtime(0.1f));
    Step(30);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"begin@1", "unscaled@7"}))
        << "time scale 0 holds scaled waits; the unscaled one ends after 6 frames of 1/60 s";
    scene.time.timeScale = 1.0f;
    Step(6);
    EXPECT_EQ(runner->log.back(), "scaled@37");
}

TEST_F(SequenceTest, StartRunsToTheFirstWaitAtOnceAndWaitsNeverEndInTheirOwnFrame) {
    runner->StartSequence(runner->Seconds(0.0f));
    EXPECT_EQ(runner->log, (std::vector<std::string>{"begin@1"}));
    Step();
    EXPECT_EQ(runner->log.back(), "scaled@2");
}

TEST_F(SequenceTest, EndOfFrameComesAfterLateUpdateThenNextFrame) {
    // Cleared so that "after-late" can come only from a LateUpdate that runs after this line, not
    // from the frame stepped in SetUp.
    runner->lateSeen = false;
    runner->StartSequence(runner->EndOfFrame());
    Step();
    EXPECT_EQ(runner->log, (std::vector<std::string>{"eof@2:after-late"}));
    Step();
    EXPECT_EQ(runner->log.back(), "next@3");
}

TEST_F(SequenceTest, UntilTestsOncePerFrameAndSkipsTheWaitWhenAlreadyTrue) {
    runner->StartSequence(runner->Until());
    // Three steps reach frame 4 with the flag still false. It is set between frames, so frame 5 is
    // the first to find it true.
    Step(3);
    EXPECT_TRUE(runner->log.empty());
    runner->flag = true;
    Step();
    EXPECT_EQ(runner->log, (std::vector<std::string>{"until@5"}));
    runner->StartSequence(runner->Until());
    EXPECT_EQ(runner->log.back(), "until@5") << "a condition that holds does not wait";
}

TEST_F(SequenceTest, StoppedByHandleByItselfByDeactivationAndByDestroy) {
    const SequenceHandle h = runner->StartSequence(runner->Forever());
    Step(2);
    EXPECT_EQ(runner->log.size(), 2u);
    runner->StopSequence(h);
    Step(2);
    EXPECT_EQ(runner->log.size(), 2u);
    EXPECT_FALSE(scene.sequences.IsRunning(h));

    runner->log.clear();
    SequenceHandle self = runner->StartSequence(runner->StopsItself(&self));
    Step(3);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"after-stop"}));

    runner->log.clear();
    runner->StartSequence(runner->Forever());
    // Off and on again with no frame between: the empty log shows that reactivating the object
    // does not resume what deactivation stopped.
    runner->gameObject().SetActive(false);
    runner->gameObject().SetActive(true);
    Step(2);
    EXPECT_TRUE(runner->log.empty()) << "deactivating the object stops its sequences";

    runner->StartSequence(runner->Forever());
    runner->SetEnabled(false);
    Step();
    EXPECT_EQ(runner->log.size(), 1u) << "disabling only the component keeps them";
    scene.Destroy(runner->gameObject());
    Step(3);
    EXPECT_EQ(scene.sequences.runningCount(), 0);
}

TEST_F(SequenceTest, SequenceCannotStartOnInactiveObject) {
    runner->gameObject().SetActive(false);
    EXPECT_FALSE(runner->StartSequence(runner->Forever()));
    EXPECT_EQ(scene.sequences.runningCount(), 0);
}

TEST_F(SequenceTest, DelayedCallsScaledUnscaledAndCancelled) {
    std::vector<std::string> calls;
    runner->Invoke([&] { calls.push_back("scaled@" + std::to_string(scene.time.frameCount)); }, 0.05f);
    runner->Invoke([&] { calls.push_back("unscaled@" + std::to_string(scene.time.frameCount)); }, 0.05f, true);
    const SequenceHandle cancelled = runner->Invoke([&] { calls.push_back("cancelled"); }, 0.01f);
    runner->CancelInvoke(cancelled);
    // Set after the calls are queued but before a frame passes, so the whole scaled delay runs at
    // half speed.
    scene.time.timeScale = 0.5f;
    Step(8);
    // 0.05 s unscaled = 3 frames (ends frame 4); scaled at half speed = 6 frames.
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled@4", "scaled@7"}));

    // At half speed a frame adds 1/120 s, so 0.01 s would be up after two frames, within the three
    // stepped below.
    runner->Invoke([&] { calls.push_back("never"); }, 0.01f);
    scene.Destroy(*runner);
    Step(3);
    EXPECT_EQ(calls.size(), 2u) << "destroying the owner cancels its delayed calls";
}

}  // namespace
