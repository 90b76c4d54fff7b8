// A block's half-turn to a new number, and the three sway components, each on its own
// object in a small scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "scene/TrackTemplates.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "track/FloatingBlock.h"
#include "track/FloatingCircularBlock.h"
#include "track/FloatingWaveBlock.h"
#include "track/TurnOverBlock.h"

namespace {

// Angle in degrees between two rotations.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubling below. The absolute value treats q and -q as the same rotation, and the cap at
    // 1 keeps a rounding excess from turning acos into NaN. For IDENTITY and HALF_TURN the dot is
    // 0, acos gives 90 degrees and the result is 180.
    const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return 2.0f * std::acos(d) * math::RAD2DEG;
}
const Quaternion IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
const Quaternion HALF_TURN = math::Euler(0.0f, 180.0f, 0.0f);

class TurnOverBlockTest : public SceneFixture {
protected:
    void SetUp() override {
        BlockLook look;
        // The text changes faces at half of this, 0.2 s, and the frame counts in the tests below
        // are chosen around that moment.
        look.turnDuration = 0.4f;
        block = &scene.Instantiate(MakeBlockTemplate(look), Vector3(0.0f, 3.0f, 0.0f), IDENTITY);
        turn = block->GetComponent<TurnOverBlock>();
        text = turn->textField.Get();
        scene.Load();
        Step();
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(text, nullptr);
        // Only the distance is kept; the sign tells the face. The tests expect local z at -restZ
        // when unrotated and at +restZ after one turn.
        restZ = std::abs(text->transform().localPosition.z);
    }

    // The text is on the face towards the camera (negative z) and reads the right way.
    void ExpectTextFacesTheCamera(const char* when) {
        const Vector3 textPos = text->transform().position();
        // After one turn the local z is +restZ, and the block's own half turn brings it back to
        // the negative side in the world. Asking for only half the rest distance leaves room for
        // the tilt of the sway.
        EXPECT_LT(textPos.z, block->transform().position().z - 0.5f * restZ) << when;
        // Apart from the content's sway, block and text turns add up to a whole turn.
        EXPECT_LT(AngleBetween(block->transform().rotation() * text->transform().localRotation, IDENTITY), 0.5f)
            << when;
    }
    Quaternion BlockRotation() const { return block->transform().rotation(); }
    float TextZ() const { return text->transform().localPosition.z; }

    GameObject* block = nullptr;
    TurnOverBlock* turn = nullptr;
    GameObject* text = nullptr;
    float restZ = 0.0f;
};

TEST_F(TurnOverBlockTest, HalfTurnMovesTheTextWhenEdgeOnAndEndsFacingTheCamera) {
    EXPECT_LT(AngleBetween(turn->_rotatedRotation, HALF_TURN), 1e-3f);
    turn->TurnOver(7);
    // The flag flips at the call, before the block has moved, so it names the rest the turn is
    // heading for.
    EXPECT_TRUE(turn->_isRotated);
    Step(11);  // just before the edge-on point at 0.2 s
    EXPECT_LT(TextZ(), 0.0f) << "still on the front face";
    // A loose lower bound: it shows that the turn is under way without fixing its easing curve.
    EXPECT_GT(AngleBetween(BlockRotation(), IDENTITY), 20.0f);
    Step(2);
    EXPECT_NEAR(TextZ(), restZ, 1e-5f) << "moved to the other face once edge-on";
    StepFor(0.3f);
    EXPECT_LT(AngleBetween(BlockRotation(), HALF_TURN), 0.1f);
    ExpectTextFacesTheCamera("after the first turn");

    turn->TurnOver(8);  // and back
    EXPECT_FALSE(turn->_isRotated);
    StepFor(0.5f);
    EXPECT_LT(AngleBetween(BlockRotation(), IDENTITY), 0.1f);
    EXPECT_NEAR(TextZ(), -restZ, 1e-5f);
    ExpectTextFacesTheCamera("after the second turn");
}

TEST_F(TurnOverBlockTest, TurnDuringATurnSnapsToItsOwnStart) {
    turn->TurnOver(7);
    Step(8);
    // The first turn has not reached its edge-on point, so the text is still on the front. As the
    // flag already says rotated, this call starts from the rotated rest, and the checks below see
    // the jump before another frame runs.
    turn->TurnOver(8);
    EXPECT_FALSE(turn->_isRotated);
    EXPECT_LT(AngleBetween(BlockRotation(), HALF_TURN), 1e-3f) << "snapped to the rotated rest";
    EXPECT_NEAR(TextZ(), restZ, 1e-6f);
    EXPECT_LT(AngleBetween(text->transform().localRotation, HALF_TURN), 1e-3f);
    StepFor(1.0f);  // the first turn's second half must not run any more
    EXPECT_LT(AngleBetween(BlockRotation(), IDENTITY), 0.1f);
    EXPECT_NEAR(TextZ(), -restZ, 1e-5f);
    ExpectTextFacesTheCamera("after the interrupted turn");
}

// The wave moves the same transform sideways while the block turns.
TEST_F(TurnOverBlockTest, TurnLeavesOtherTweensOfTheBlockRunning) {
    int done = 0;
    // If TurnOver cancelled whatever runs on the transform instead of its own tweens, this move
    // would stop short of x = 1 and never count as done. The second TurnOver matters most, since
    // it interrupts a turn in progress.
    scene.tweens.DoMoveX(block->transform(), 1.0f, 0.1f).OnComplete([&] { ++done; });
    Step();
    turn->TurnOver(3);
    turn->TurnOver(4);
    StepFor(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(block->transform().position().x, 1.0f);
}

class SwayTest : public SceneFixture {
protected:
    static constexpr std::uint64_t SEED = 424242;

    void SetUp() override {
        // Seeded before the scene loads, so a separate Random with the same seed can replay the
        // axes FloatingBlock draws. Another draw from scene.random ahead of them would shift the
        // sequence.
        scene.random.Seed(SEED);
        GameObject& parent = scene.CreateGameObject("Block");
        parent.transform().localPosition = {0.0f, 3.0f, 0.0f};
        waveObject = &scene.CreateGameObject("Content", &parent.transform());
        waveBlock = &waveObject->AddComponent<FloatingWaveBlock>();
        circularObject = &scene.CreateGameObject("Circular");
        circularObject->AddComponent<FloatingCircularBlock>();
        floatingObject = &scene.CreateGameObject("Floating");
        floating = &floatingObject->AddComponent<FloatingBlock>();
        scene.Load();
    }
    // The torque FloatingBlock draws: three floats in [-1, 1], normalised.
    static Vector3 Draw(Random& r) {
        // Separate statements fix the order x, y, z; as constructor arguments the three draws
        // could be evaluated in any order.
        const float x = r.Range(-1.0f, 1.0f);
        const float y = r.Range(-1.0f, 1.0f);
        const float z = r.Range(-1.0f, 1.0f);
        return glm::normalize(Vector3(x, y, z));
    }

    GameObject* waveObject = nullptr;
    FloatingWaveBlock* waveBlock = nullptr;
    GameObject* circularObject = nullptr;
    GameObject* floatingObject = nullptr;
    FloatingBlock* floating = nullptr;
};

// Two frames of very different lengths: each sway takes two equal steps all the same.
TEST_F(SwayTest, OneFixedStepAFrameWhateverTheFrameTime) {
    scene.Step(1.0f / 60.0f);
    // Four times as long as the first frame, so a sway scaled by frame time would miss the sums
    // below.
    scene.Step(1.0f / 15.0f);
    const float d = math::DEG2RAD;

    // The phase is 7 degrees after the first frame and 14 after the second, and each frame adds
    // its own sine: 0.5 * (0.1219 + 0.2419) = 0.182. Added to the starting -5, that gives about
    // -4.818.
    const float waveYaw = 0.5f * (std::sin(7 * d) + std::sin(14 * d));
    const float wavePitch = 0.5f * (std::cos(7 * d) + std::cos(14 * d));
    EXPECT_FLOAT_EQ(waveBlock->alpha(), 14.0f);
    EXPECT_LT(AngleBetween(waveObject->transform().localRotation, math::Euler(waveYaw - 5.0f, wavePitch, 0.0f)), 1e-3f);

    // The same sum with a phase step of 2 degrees, an amplitude of 0.4 and a start at -10.
    const float circYaw = 0.4f * (std::sin(2 * d) + std::sin(4 * d));
    const float circPitch = 0.4f * (std::cos(2 * d) + std::cos(4 * d));
    EXPECT_LT(AngleBetween(circularObject->transform().rotation(), math::Euler(circYaw - 10.0f, circPitch, 0.0f)), 1e-3f);

    Random r(SEED);
    const Vector3 torque = Draw(r);
    // Two steps of 0.2 degrees along the unit axis, 0.4 in total.
    EXPECT_LT(AngleBetween(floatingObject->transform().rotation(), math::Euler(2.0f * 0.2f * torque)), 1e-3f);
}

TEST_F(SwayTest, PausedGameStopsOnlyTheWaveSway) {
    Step(3);
    scene.time.timeScale = 0.0f;
    const Quaternion wave = waveObject->transform().localRotation;
    const Quaternion circular = circularObject->transform().rotation();
    const Quaternion floatingRotation = floatingObject->transform().rotation();
    const float alpha = waveBlock->alpha();
    Step(10);
    EXPECT_EQ(waveBlock->alpha(), alpha);
    EXPECT_EQ(AngleBetween(waveObject->transform().localRotation, wave), 0.0f);
    EXPECT_GT(AngleBetween(circularObject->transform().rotation(), circular), 0.1f);
    EXPECT_GT(AngleBetween(floatingObject->transform().rotation(), floatingRotation), 0.1f);

    scene.time.timeScale = 1.0f;
    Step();
    // The phase resumes from where it was held, with one ordinary step and no catching up for the
    // ten paused frames.
    EXPECT_FLOAT_EQ(waveBlock->alpha(), alpha + waveBlock->speedInDegrees);
}

// Out to a constraint, back through rest, out the other way and home again: only then a
// new axis is drawn.
TEST_F(SwayTest, FloatingBlockTurnsBackAtItsConstraintsAndDrawsANewAxisAtHome) {
    Random r(SEED);
    // Drawn in the order the component uses them: the first axis serves the whole trip out, back
    // and home, the second starts the next trip.
    const Vector3 first = Draw(r);
    const Vector3 second = Draw(r);
    const float step = floating->rotationSpeed;

    AllocationCounter counter;
    int homes = 0;
    for (int frame = 1; frame <= 2000 && homes < 2; ++frame) {
        Step();
        const Vector3 e = floatingObject->transform().eulerAngles();
        // Makes the angles signed, so 359.8 counts as -0.2 and can be held against a limit on
        // either side of rest.
        const Vector3 a(math::DeltaAngle(0.0f, e.x), math::DeltaAngle(0.0f, e.y), math::DeltaAngle(0.0f, e.z));
        // An angle may pass the limit of 3 by one step before the turn back. The axis has unit
        // length, so no component moves more than step in a frame.
        for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(a[c]), 3.0f + step + 1e-3f) << "frame " << frame;
        if (frame > 1 && glm::length(a) < 1e-3f) {
            ++homes;
            // At rest the rotation says nothing about direction, so one more frame is taken to see
            // where the block goes next.
            Step();
            const Quaternion next = floatingObject->transform().rotation();
            // The first time home is only a pass through rest, so the block carries on along the
            // negative first axis. The second completes the cycle, and the step follows the new
            // axis.
            const Vector3 expected = homes == 1 ? -step * first : step * second;
            EXPECT_LT(AngleBetween(next, math::Euler(expected)), 1e-2f) << "home " << homes << " at frame " << frame;
        }
    }
    // Without this, a block that never came home would run out the 2000 frames and skip the
    // direction checks unnoticed.
    EXPECT_EQ(homes, 2);
    EXPECT_EQ(counter.count(), 0) << "a sway step, new axis included, allocates nothing";
}

}  // namespace
