/*
 * Steps a scene holding one object and expects one counted frame.
 */
#include <gtest/gtest.h>
#include "platform/Scene.h"
TEST(Smoke, SceneSteps) { Scene s; s.CreateGameObject("a"); s.Step(1.0f/60); EXPECT_EQ(s.time.frameCount, 1); }
