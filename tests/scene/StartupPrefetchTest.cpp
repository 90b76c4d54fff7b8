// What the window's start makes on workers before the scene is built: the screens' and the
// pick-ups' icons are the painted ones pixel for pixel, and a game build takes the data
// files a worker read, good or bad, as if it had read them itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameRun.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Texture.h"
#include "scene/ScreenIcons.h"
#include "support/GameProcess.h"
#include "support/TempDir.h"

namespace {

void ExpectSamePixels(const std::shared_ptr<Texture>& a, const std::shared_ptr<Texture>& b, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "each paint hands out textures of its own";
    EXPECT_EQ(a->width(), b->width());
    EXPECT_EQ(a->height(), b->height());
    EXPECT_TRUE(a->pixels() == b->pixels()) << "the pixels differ";
    EXPECT_EQ(a->hasAlpha(), b->hasAlpha());
    EXPECT_EQ(a->linearFilter, b->linearFilter);
}

TEST(StartupPrefetchTest, PrefetchedIconsAreThePaintedOnes) {
    struct Icon {
        const char* name;
        std::shared_ptr<Texture> ScreenIcons::*texture;
    };
    const Icon screens[] = {{"soundOn", &ScreenIcons::soundOn},       {"soundOff", &ScreenIcons::soundOff},
                            {"vibrationOn", &ScreenIcons::vibrationOn}, {"vibrationOff", &ScreenIcons::vibrationOff},
                            {"crown", &ScreenIcons::crown},           {"star", &ScreenIcons::star},
                            {"flag", &ScreenIcons::flag},             {"play", &ScreenIcons::play},
                            {"ring", &ScreenIcons::ring},             {"soft", &ScreenIcons::soft},
                            {"medalOne", &ScreenIcons::medalOne},     {"medalTwo", &ScreenIcons::medalTwo},
                            {"medalThree", &ScreenIcons::medalThree}, {"silhouette", &ScreenIcons::silhouette},
                            {"cross", &ScreenIcons::cross}};
    const ScreenIcons painted = ScreenIcons::Paint();
    ScreenIcons::Prefetch();
    const ScreenIcons prefetched = ScreenIcons::Paint();
    const ScreenIcons again = ScreenIcons::Paint();  // nothing left ahead: painted on the spot
    for (const Icon& icon : screens) {
        ExpectSamePixels(prefetched.*icon.texture, painted.*icon.texture, icon.name);
        ExpectSamePixels(again.*icon.texture, prefetched.*icon.texture, icon.name);
    }

    const PickUpIcons pickUps = PickUpIcons::Paint();
    PickUpIcons::Prefetch();
    const PickUpIcons pickUpsAhead = PickUpIcons::Paint();
    ExpectSamePixels(pickUpsAhead.shield, pickUps.shield, "shield");
    ExpectSamePixels(pickUpsAhead.bolt, pickUps.bolt, "bolt");
}

// A scene file whose camera section lacks a value it must have.
std::string BrokenSceneFile() {
    std::string text = ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/scene.json");
    const std::string key = "\"holderZ\"";
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), "\"holderZWas\"");
    return text;
}

// Builds the game scene from the assets in folder (empty: the project's), the data read
// ahead on a worker or not; the error of a build that fails.
struct BuildOutcome {
    bool ok = false;
    std::string error;
    bool player = false;  // the scene has its player
};

BuildOutcome BuildGame(const std::string& folder, bool prefetched) {
    if (!folder.empty()) DataFile::SetAssetsFolder(folder);
    BuildOutcome out;
    {
        GameRun game;
        if (prefetched) game.PrefetchTuning();
        Scene scene;
        out.ok = game.Build(scene, out.error);
        out.player = scene.FindWithTag("Player") != nullptr;
    }
    DataFile::SetAssetsFolder("");
    return out;
}

TEST(StartupPrefetchTest, GameBuildTakesTheDataReadAheadGoodOrBad) {
    TempDir broken;
    broken.Write("scene.json", BrokenSceneFile());
    for (const char* name : {"levels.json", "skins.json"}) {
        broken.Write(name, ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/" + name));
    }
    struct Case {
        const char* name;
        std::string folder;
    };
    const Case cases[] = {{"the project's assets", ""}, {"a scene file without camera.holderZ", broken.path()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildOutcome direct = BuildGame(c.folder, false);
        const BuildOutcome ahead = BuildGame(c.folder, true);
        EXPECT_EQ(ahead.ok, direct.ok);
        EXPECT_EQ(ahead.error, direct.error);
        EXPECT_EQ(ahead.player, direct.player);
        if (!c.folder.empty()) {
            EXPECT_FALSE(ahead.ok);
            EXPECT_NE(ahead.error.find("holderZ"), std::string::npos) << ahead.error;
        } else {
            EXPECT_TRUE(ahead.ok) << ahead.error;
            EXPECT_TRUE(ahead.player);
        }
    }
}

}  // namespace
