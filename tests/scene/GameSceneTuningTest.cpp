// The scene's tuning values against their sane ranges: each value of the shipped file
// pushed out of range is refused with its file and field named; and the bot, given a
// lane change far longer than any range allows, still finishes its frames; the scenery
// keeps up with any jump of the camera.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "scene/GameScene.h"
#include "scene/GameSceneTuning.h"
#include "scene/TrackScenery.h"
#include "support/GameProcess.h"
#include "support/GameSceneRig.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;

json Shipped(const char* name) {
    json j = json::parse(ReadFile(DataFile::AssetPath(name)), nullptr, false);
    EXPECT_TRUE(j.is_object()) << name;
    return j;
}

TEST(GameSceneTuning, TheShippedFilesAreInRange) {
    GameSceneTuning tuning;
    std::string error;
    EXPECT_TRUE(GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) << error;
}

TEST(GameSceneTuning, ValuesOutOfTheirSaneRangeAreRefusedByField) {
    struct Case {
        const char* pointer;  // JSON pointer into scene.json
        json value;
        const char* expected;  // the message, after "field '<path>' "
        const char* alsoPointer = nullptr;  // a second value to set, in range
        json alsoValue = nullptr;
    };
    const std::vector<Case> cases = {
        // The probe: validation passed it and the bot then scanned a lane for ever.
        {"/player/curves/combo/end", 2147483647, "must be from 0.1 to 100"},
        {"/player/curves/normal/end", 0.0, "must be from 0.1 to 100"},
        {"/player/curves/normal/startTangent", json::array({0.0, 1e9}), "components must be from -1000 to 1000"},
        {"/player/transitionPeriod", 1e-9, "must be from 0.01 to 10"},
        {"/player/headRadius", 500.0, "must be from 0.01 to 10"},
        {"/camera/holderZ", -1e6, "must be from -100 to -0.1"},
        {"/camera/fieldOfView", 179.5, "must be from 5 to 150"},
        {"/camera/killTime", 0.0, "must be from 0.1 to 600"},
        {"/camera/maxSpeed", 1e30, "must be from 0.1 to 200"},
        {"/speed/initialSpeed", 1e6, "must be from 0.01 to 200"},
        {"/body/interpolationStep", 1e-6, "must be from 0.01 to 10"},
        {"/body/maxBodyCount", 2147483647, "must be from 1 to 1000"},
        {"/track/postSpacing", 0.1, "is too small for the camera's view", "/camera/holderZ", -100.0},
        {"/blocks/count", 100000, "must be from 12 to 200"},
        {"/blocks/size", 0.05, "must be from 0.1 to 10"},
        {"/blocks/spacing", 50.0, "must be from 0.1 to 20"},
        {"/blocks/explosionParticles", 1000000, "must be from 0 to 500"},
        {"/blocks/maxDistanceFromCamera", 1e9, "must be from 0.1 to 1000"},
        {"/blocks/waveCurve/1/value", 1e9, "key times must be within"},
        {"/pickups/sideDifficulty", 250.0, "must be from 0 to 100"},
        {"/pickups/autoBreakerDuration", 1e9, "must be from 0.01 to 600"},
        {"/pickups/armorHp", 0, "must be from 1 to 200"},
    };
    const json scene = Shipped("scene.json");
    const std::string levels = ReadFile(DataFile::AssetPath("levels.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        json edited = scene;
        const json::json_pointer at(c.pointer);
        ASSERT_TRUE(edited.contains(at)) << "the shipped scene.json no longer has this value";
        edited[at] = c.value;
        if (c.alsoPointer) edited[json::json_pointer(c.alsoPointer)] = c.alsoValue;
        TempDir dir;
        dir.Write("scene.json", edited.dump(1));
        dir.Write("levels.json", levels);
        GameSceneTuning tuning;
        std::string error;
        EXPECT_FALSE(GameSceneTuning::Load(dir.File("scene.json"), tuning, error));
        // "/blocks/waveCurve/1/value" names "blocks.waveCurve".
        std::string field = std::string(c.pointer).substr(1);
        if (const std::size_t curve = field.find("Curve/"); curve != std::string::npos) field.erase(curve + 5);
        for (char& ch : field) ch = ch == '/' ? '.' : ch;
        const std::string expected = "scene.json: field '" + field + "' " + c.expected;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_NE(error.find("1 problem"), std::string::npos) << "one fault, one message: " << error;
    }
}

TEST(GameSceneTuning, TheBotFinishesItsFramesWhateverTheLaneChangeLength) {
    // Past validation on purpose: the bot's own loops must not depend on the value.
    GameSceneTuning tuning;
    std::string error;
    ASSERT_TRUE(GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) << error;
    tuning.comboCurve.end = 2147483647.0f;
    tuning.normalCurve.end = 2147483647.0f;
    OfflineHttpClient offline;
    HttpClient::SetDefault(&offline);
    Scene scene;
    NullRenderer renderer;
    scene.renderer = &renderer;
    scene.random.Seed(1);
    MarkInPlayHintsSeen(scene);
    scene.input.SetScreenSize(540, 960);
    BuildGameScene(scene, tuning);
    Bot& bot = scene.CreateGameObject("Bot").AddComponent<Bot>();
    scene.Load();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_GT(bot.taps() + bot.screenPresses(), 0);
    scene.Unload();
    HttpClient::SetDefault(nullptr);
}

TEST(TrackScenery, PostsFollowAnyJumpOfTheCameraInOneStep) {
    // Recycled span by span, a post far behind a camera at y = 1e9 took for ever: at that
    // size adding the span no longer changes the float.
    Scene scene;
    GameObject& holder = scene.CreateGameObject("Holder");
    GameObject& scenery = scene.CreateGameObject("Scenery");
    for (int i = 0; i < 4; ++i) {
        scene.CreateGameObject("Post", &scenery.transform()).transform().localPosition.y = static_cast<float>(i);
    }
    auto& component = scenery.AddComponent<TrackScenery>();
    component.holder = &holder.transform();
    component.span = 4.0f;
    component.behind = 2.0f;
    scene.Load();
    holder.transform().SetPosition(Vector3(0.0f, 1000.0f, 0.0f));
    scene.Step(1.0f / 60.0f);
    for (int i = 0; i < 4; ++i) {
        const float y = scenery.transform().GetChild(i)->localPosition.y;
        EXPECT_GE(y, 998.0f);
        EXPECT_LT(y, 1002.0f);
    }
    holder.transform().SetPosition(Vector3(0.0f, 1e9f, 0.0f));
    const auto start = std::chrono::steady_clock::now();
    scene.Step(1.0f / 60.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_GE(scenery.transform().GetChild(0)->localPosition.y, 1e9f - 2.0f);
    scene.Unload();
}

}  // namespace
