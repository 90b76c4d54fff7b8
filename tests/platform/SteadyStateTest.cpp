/*
 * Steps a loaded scene until it settles, then demands 120 more frames without a single allocation.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/RuntimeLoad.h"

namespace {

TEST(SteadyStateTest, BusyFrameAllocatesNothing) {
    Scene scene;
    runtime_load::Load load;
    runtime_load::Build(scene, {}, load);
    for (int i = 0; i < 180; ++i) scene.Step(1.0f / 60.0f);  // pools, contacts and buffers settle

    const int entersBefore = load.Enters();
    AllocationCounter counter;
    for (int i = 0; i < 120; ++i) scene.Step(1.0f / 60.0f);
    // Read before the checks, so nothing they allocate is counted.
    const long allocations = counter.count();

    EXPECT_EQ(allocations, 0);
    EXPECT_GT(load.Enters(), entersBefore) << "the colliders must keep meeting for the frame to be busy";
    // The load must still be running, or a zero count would prove little.
    EXPECT_EQ(scene.tweens.activeTweenCount(), 500);
    EXPECT_EQ(scene.sequences.runningCount(), 20);
    EXPECT_EQ(scene.physics.colliderCount(), 60);
}

}  // namespace
