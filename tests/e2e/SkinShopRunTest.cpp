// The skin shop in the shipped game scene, played by taps: the first launch wears skin 1;
// the games a player plays unlock the next skin during a run, with the notice and the
// menu badge; the next game after a game over announces it; the shop puts it on the
// snake; and a relaunch on the same settings wears it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/GameState.h"
#include "flow/ResetPlayer.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerController.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/ChallengeItemComponent.h"
#include "progression/ChallengeManager.h"
#include "progression/SkinsPopup.h"
#include "support/GameSceneRig.h"
#include "support/QuietLog.h"
#include "ui/SecondChanceManager.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// One launch of the game on a settings store that outlives it.
class Launch {
public:
    explicit Launch(ISettingsStore& store) {
        scene.SetSettingsStore(&store);
        std::string error;
        ok = BuildShippedScene(scene, error);
        EXPECT_TRUE(ok) << error;
        if (!ok) return;
        death = &scene.CreateGameObject("DeathInUpdate").AddComponent<DeathInUpdate>();
        scene.Load();
        Step(3);
        GameObject* gm = scene.FindWithTag("GameManager");
        state = gm->GetComponent<GameState>();
        challenges = gm->GetComponent<ChallengeManager>();
        player = scene.FindWithTag("Player");
        controller = player->GetComponent<PlayerController>();
        reset = player->GetComponent<ResetPlayer>();
        shop = scene.FindObjectOfType<SkinsPopup>(true);
        death->state = state;
    }
    ~Launch() {
        scene.Unload();
        scene.SetSettingsStore(nullptr);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    template <typename Done>
    bool StepUntil(Done done, int limit = 900) {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }
    void TapAt(float x, float y) {
        scene.input.PushPointerDown(x, y);
        Step();
        scene.input.PushPointerUp(x, y);
        Step();
    }
    // The element of that name under root (the scene's first one without a root).
    void TapOn(const std::string& name, GameObject* root = nullptr) {
        GameObject* element = root ? Under(*root, name) : scene.Find(name);
        ASSERT_NE(element, nullptr) << name;
        ASSERT_TRUE(element->activeInHierarchy()) << name;
        const UiRect r = element->GetComponent<RectTransform>()->screenRect();
        TapAt(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }
    void TapToPlay() {
        TapAt(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
    }
    void DieToTheGameOverScreen() {
        Step(60);
        death->armed = true;
        Step();
        ASSERT_TRUE(StepUntil([&] { return state->IsGameOver() && reset->isGameOverPopupShown(); }));
        Step(30);
    }
    // The material the head wears now.
    const Material* HeadMaterial() {
        for (int i = 0; i < player->transform().childCount(); ++i) {
            GameObject& child = player->transform().GetChild(i)->gameObject();
            if (child.tag != "PlayerChainHead") continue;
            if (auto* mesh = child.GetComponentInChildren<MeshRenderer>(true)) return mesh->sharedMaterial.get();
        }
        return nullptr;
    }
    const ChallengeItem& Skin(int id) {
        GameObject* entry = Under(shop->gameObject(), std::to_string(id));  // the shop may be hidden
        EXPECT_NE(entry, nullptr) << id;
        static const ChallengeItem none;
        return entry ? entry->GetComponent<ChallengeItemComponent>()->challengeItem : none;
    }
    const Material* SkinHead(int id) {
        const ChallengeItem& item = Skin(id);
        return (item.headMaterial ? item.headMaterial : item.material).get();
    }

    QuietLog quiet;
    Scene scene;
    bool ok = false;
    DeathInUpdate* death = nullptr;
    GameState* state = nullptr;
    ChallengeManager* challenges = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    ResetPlayer* reset = nullptr;
    SkinsPopup* shop = nullptr;
};

TEST(SkinShopRunTest, GamesUnlockASkinThatTheNextGameAnnouncesAndTheShopPutsOnTheSnake) {
    MemorySettingsStore store;
    {
        Launch first(store);
        ASSERT_TRUE(first.ok);
        ASSERT_NE(first.shop, nullptr);
        EXPECT_EQ(store.GetInt("selectedSkin", -1), 1) << "the first launch selects skin 1";
        EXPECT_FALSE(first.shop->gameObject().activeSelf()) << "the shop hides after its first frame";
        EXPECT_EQ(first.HeadMaterial(), first.SkinHead(1));
        const ChallengeItem& second = first.Skin(2);
        ASSERT_FALSE(second.isUnlockedByDefault);
        ASSERT_GT(second.maxValue, 1);

        // One game short of skin 2's goal: the next start unlocks it during that run.
        store.SetInt(ChallengeManager::PLAYED_GAMES_KEY, second.maxValue - 2);
    }
    {
        Launch game(store);
        ASSERT_TRUE(game.ok);
        EXPECT_EQ(game.challenges->GetPlayedGames(), game.Skin(2).maxValue - 2);
        game.TapToPlay();
        game.DieToTheGameOverScreen();
        game.TapToPlay();  // the goal's game
        ASSERT_TRUE(game.StepUntil([&] { return store.GetInt("newSkinAvailable", 0) == 1; })) << "the unlock notice raised the badge";
        GameObject* badge = Under(*game.scene.Find("Canvas"), "NewSkinBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(game.HeadMaterial(), game.SkinHead(1)) << "an unlock does not change the skin worn";

        // The next game after a game over announces it, and its button plays on.
        game.DieToTheGameOverScreen();
        EXPECT_TRUE(badge->activeSelf()) << "the skins button carries its badge";
        game.TapAt(270, 480);
        auto* announced = game.scene.FindObjectOfType<ChallengeCompletedPopup>(true);
        ASSERT_NE(announced, nullptr);
        ASSERT_TRUE(game.StepUntil([&] { return announced->gameObject().activeInHierarchy() && game.scene.time.timeScale == 0.0f; }))
            << "the completion popup freezes the game";
        EXPECT_FALSE(game.controller->isTouchOn);
        game.TapOn("OkButton");
        ASSERT_TRUE(game.StepUntil([&] { return !announced->gameObject().activeInHierarchy(); }));
        EXPECT_EQ(game.scene.time.timeScale, 1.0f);
        EXPECT_TRUE(game.controller->isTouchOn);
    }
    {
        // A relaunch: the shop opens from the menu, skin 2 goes on, and it stays on.
        Launch menu(store);
        ASSERT_TRUE(menu.ok);
        menu.TapOn("SkinsButton");
        ASSERT_TRUE(menu.StepUntil([&] { return menu.scene.time.timeScale == 0.0f; })) << "the open shop pauses the game";
        menu.TapOn("2");
        EXPECT_EQ(store.GetInt("selectedSkin", -1), 2);
        EXPECT_EQ(store.GetInt("newSkinAvailable", -1), 0);
        EXPECT_EQ(menu.HeadMaterial(), menu.SkinHead(2));
        menu.TapOn("CloseButton", &menu.shop->gameObject());
        ASSERT_TRUE(menu.StepUntil([&] { return !menu.shop->gameObject().activeSelf(); }));
        EXPECT_EQ(menu.scene.time.timeScale, 1.0f);
        EXPECT_FALSE(Under(*menu.scene.Find("Canvas"), "NewSkinBadge")->activeSelf()) << "nothing new waits any more";
    }
    {
        Launch again(store);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.HeadMaterial(), again.SkinHead(2)) << "the selected skin is worn after a relaunch";
    }
}

}  // namespace
