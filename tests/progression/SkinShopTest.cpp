// The skin shop around the entries: the panel hiding itself once its entries started,
// skins unlocked in a run announced one by one at the next game (or dropped when the
// shop was opened first), the menu badge, closing by button or back key with the game
// paused meanwhile and the selection frame pulsing, the progress popup, and the skin put
// on the snake's head and body.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Label.h"
#include "platform/render/Texture.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "player/BodyChain.h"
#include "player/PlayerController.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/ChallengeItemComponent.h"
#include "progression/ChallengeManager.h"
#include "progression/ChallengeProgressPopup.h"
#include "progression/ChangeSkin.h"
#include "progression/MenuConfig.h"
#include "progression/NewSkinAnimationController.h"
#include "progression/PlayedGamesChallengeProgress.h"
#include "progression/SkinSelectorAnimation.h"
#include "progression/SkinsPopup.h"
#include "ui/BackButton.h"
#include "ui/UIElementGroup.h"

namespace {

// One frame at 60 per second; the panel and pulse durations are turned into frame counts by
// dividing by it.
constexpr float STEP = 1.0f / 60.0f;
constexpr float PANEL_SECONDS = 0.2f;  // every group's show and hide

// The counters, the menu with its badge, the unlock animation, the shop panel (active at
// load) with played-games entries "1" (default), "2" (2 games) and "3" (3 games), and the
// two popups, each with an animated group.
class SkinShopTest : public ::testing::Test {
protected:
    // Wires by hand the references between the objects, then loads the scene and runs one frame.
    // The log sink and the selection listener go in before loading, because the entries select the
    // default skin as they start.
    void SetUp() override {
        Log::SetSink([this](const std::string& line) {
            // Keeps the lines that begin with this prefix, as rfind from position 0 matches at the
            // start alone. SentCount searches them afterwards.
            if (line.rfind("StatisticsManager Send: ", 0) == 0) sent.push_back(line);
        });
        // The listener list is static and so shared by all tests in the process. It is emptied
        // here and again in TearDown, so that no test inherits another's handlers.
        BackButton::listeners.Clear();
        scene.SetSettingsStore(&store);
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        levels = &gm.AddComponent<LevelManager>();
        levels->_gameState = state;
        challenges = &gm.AddComponent<ChallengeManager>();
        challenges->_gameState = state;
        challenges->_levelManager = levels;
        player = &scene.CreateGameObject("Player").AddComponent<PlayerController>();

        menu = &scene.CreateGameObject("Menu").AddComponent<MenuConfig>();
        badge = &scene.CreateGameObject("Badge", &menu->transform());
        menu->_exclamationMark = badge;
        unlockAnimation = &scene.CreateGameObject("NewSkin").AddComponent<NewSkinAnimationController>();
        unlockAnimation->_menuConfig = menu;
        unlockAnimation->_skinIcon = &scene.CreateGameObject("Icon", &unlockAnimation->transform()).AddComponent<UiImage>();
        // The clip has to exist under this name, since a test checks that it is the one playing
        // after an unlock.
        unlockAnimation->gameObject().AddComponent<UiAnimator>().AddClip("Activate", 1.0f);

        GameObject& completedObject = scene.CreateGameObject("CompletedPopup");
        completed = &completedObject.AddComponent<ChallengeCompletedPopup>();
        completed->_uiElementGroup = &Group(completedObject);
        completed->_challengeDescription = &scene.CreateGameObject("Text", &completedObject.transform()).AddComponent<Label>();
        completed->playerController = player;
        GameObject& progressObject = scene.CreateGameObject("ProgressPopup");
        progress = &progressObject.AddComponent<ChallengeProgressPopup>();
        progress->_uiElementGroup = &Group(progressObject);
        progress->_challengeProgress = &scene.CreateGameObject("Slider", &progressObject.transform()).AddComponent<Slider>();
        progress->_challengeProgressText = &scene.CreateGameObject("Text", &progressObject.transform()).AddComponent<Label>();

        GameObject& panel = scene.CreateGameObject("SkinsPanel");
        shop = &panel.AddComponent<SkinsPopup>();
        shop->_uiElementGroup = &Group(panel);
        shop->_menuConfig = menu;
        shop->_challengeCompletedPopup = completed;
        // Shop and completed popup refer to each other: the shop opens the popup for a skin, and
        // closing the popup leads back to the shop's list for the next one.
        completed->_skinsPopup = shop;
        selector = &scene.CreateGameObject("Selector", &panel.transform()).AddComponent<SkinSelectorAnimation>();
        // The selection frame pulses towards 1.5 times its size over 0.25 s. The pulse test relies
        // on both values.
        selector->scale = Vector3(1.5f);
        selector->duration = 0.25f;
        shop->_skinSelector = selector;
        // Added in order of id, so entries[0] is skin 1, the default, and entries[2] is skin 3.
        for (int id = 1; id <= 3; ++id) entries.push_back(&AddEntry(panel, id));

        // The popups are inactive before loading and stay hidden. The panel is left active on
        // purpose, since its entries could not start inside an inactive parent.
        completedObject.SetActive(false);
        progressObject.SetActive(false);
        // The event is static and outlives the fixture, hence the handle kept for TearDown.
        _selectHandle = AbstractChallengeProgress::OnSelectSkin.Subscribe([this](const ChallengeItem& i) { selected.push_back(i.id); });
        scene.Load();
        Step();
    }
    // The selection listener and the log sink both capture the fixture, so both must be removed
    // before it dies. The sink goes last and still receives what is logged while the scene
    // unloads.
    void TearDown() override {
        AbstractChallengeProgress::OnSelectSkin.Unsubscribe(_selectHandle);
        scene.Unload();
        BackButton::listeners.Clear();
        Log::SetSink(nullptr);
    }

    UIElementGroup& Group(GameObject& go) {
        auto& group = go.AddComponent<UIElementGroup>();
        group.showDuration = group.hideDuration = PANEL_SECONDS;
        return group;
    }
    // Builds one shop cell: a placeholder for the selection frame and, next to it, the entry with
    // its item and its new-skin mark. The item is filled in before the challenge component is
    // added to the same object.
    AbstractChallengeProgress& AddEntry(GameObject& panel, int id) {
        GameObject& cell = scene.CreateGameObject("Cell", &panel.transform());
        scene.CreateGameObject("SelectorPlaceholder", &cell.transform());
        GameObject& entry = scene.CreateGameObject(std::to_string(id), &cell.transform());
        ChallengeItem& item = entry.AddComponent<ChallengeItemComponent>().challengeItem;
        item.id = id;
        item.itemDescription = "Skin " + std::to_string(id);
        // The goal is the number of games to play: 0 for the default skin, 2 for skin 2 and 3 for
        // skin 3.
        item.maxValue = id == 1 ? 0 : id;
        item.isUnlockedByDefault = id == 1;
        // Each item gets its own texture, so comparing pointers shows whose icon is on display.
        item.challengeIcon = std::make_shared<Texture>(1, 1);
        GameObject& mark = scene.CreateGameObject("NewSkinMark", &entry.transform());
        mark.SetActive(false);
        auto& challenge = entry.AddComponent<PlayedGamesChallengeProgress>();
        challenge._newSkinMark = &mark;
        challenge._selectedSkinImage = selector;
        challenge._challengeProgressPopup = progress;
        challenge._challengeCompletedPopup = completed;
        return challenge;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // 0.2 s is 12 frames, and three more leave room for the panel to finish, so 15 frames are run.
    // This works during a pause because the panels animate on unscaled time.
    void WaitForPanels() { Step(static_cast<int>(PANEL_SECONDS / STEP) + 3); }
    // One run with two level-ups: games 1, 2, 3, so skins 2 and 3 unlock in it.
    void RunUnlockingTwoSkins() {
        // Entering the game counts as the first game and each level-up as one more. The second
        // therefore unlocks skin 2 and the third skin 3, both before the game is over.
        state->currentState(GameState::State::InGame);
        levels->OnLevelUp();
        levels->OnLevelUp();
        state->currentState(GameState::State::GameOver);
    }
    bool PanelUp() const { return shop->gameObject().activeSelf(); }
    bool Shown(const Component* c) const { return c->gameObject().activeSelf(); }
    std::string CompletedText() const { return completed->_challengeDescription->text(); }
    float TimeScale() const { return scene.time.timeScale; }
    int SentCount(const std::string& action) const {
        int n = 0;
        // The ampersand after the name makes the match end there, so counting click_skin would not
        // also count click_skin_shop. A comparison adds 0 or 1 for each line.
        for (const auto& line : sent) n += line.find("action=" + action + "&") != std::string::npos;
        return n;
    }

    // Declared before the scene and so destroyed after it, since the scene holds its address.
    MemorySettingsStore store;
    Scene scene;
    GameState* state = nullptr;
    LevelManager* levels = nullptr;
    ChallengeManager* challenges = nullptr;
    PlayerController* player = nullptr;
    MenuConfig* menu = nullptr;
    GameObject* badge = nullptr;
    NewSkinAnimationController* unlockAnimation = nullptr;
    ChallengeCompletedPopup* completed = nullptr;
    ChallengeProgressPopup* progress = nullptr;
    SkinsPopup* shop = nullptr;
    SkinSelectorAnimation* selector = nullptr;
    std::vector<AbstractChallengeProgress*> entries;
    std::vector<int> selected;
    std::vector<std::string> sent;

private:
    EventHandle _selectHandle;
};

TEST_F(SkinShopTest, ThePanelHidesItselfAfterItsFirstFrameOnceEveryEntryHasStarted) {
    // SetUp has run one frame after loading, which is all the panel needs to switch itself off.
    // Hiding it sooner would keep the entries from starting.
    EXPECT_TRUE(shop->disabledAfterStart);
    EXPECT_FALSE(PanelUp());
    EXPECT_EQ(selected, std::vector<int>{1}) << "the entries started inside the panel";
    EXPECT_FALSE(badge->activeSelf()) << "nothing new on the first launch";
}

TEST_F(SkinShopTest, TwoSkinsUnlockedInARunAreAnnouncedOneByOneAtTheNextGame) {
    RunUnlockingTwoSkins();
    EXPECT_EQ(store.GetInt("newSkinAvailable"), 2) << "raised by the unlock animation";
    // Both skins unlocked in the same run, and the animation ends up with the icon of the later
    // one, skin 3.
    EXPECT_EQ(unlockAnimation->_skinIcon->sprite, entries[2]->challengeItem->challengeIcon);
    EXPECT_EQ(unlockAnimation->gameObject().GetComponent<UiAnimator>()->playing(), "Activate");
    EXPECT_TRUE(badge->activeSelf());
    // Both wait in the shop's list, in the order they were unlocked, until the next game asks for
    // them.
    ASSERT_EQ(shop->unlockedSkins().size(), 2u);
    EXPECT_FALSE(Shown(completed)) << "nothing during the run";

    shop->ShowAvailableNewSkin();  // the next game starts
    EXPECT_TRUE(Shown(completed));
    EXPECT_EQ(CompletedText(), "Skin 2");
    WaitForPanels();
    // Checked once the show animation is over: the game is paused and touch is off, so a tap on
    // the popup cannot steer the snake.
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_FALSE(player->isTouchOn);

    completed->OnOkButtonClick();
    WaitForPanels();  // the hide, then the next skin's show
    WaitForPanels();
    EXPECT_TRUE(Shown(completed));
    EXPECT_EQ(CompletedText(), "Skin 3");
    // The game is still paused between the two announcements; it resumes after the last one is
    // closed.
    EXPECT_EQ(TimeScale(), 0.0f);

    BackButton::listeners.InvokeLast();  // the back key does what the button does
    WaitForPanels();
    EXPECT_FALSE(Shown(completed));
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(player->isTouchOn);
    EXPECT_TRUE(shop->unlockedSkins().empty());
    // The popup has taken its own back-key listener off again, so a later press cannot close
    // something that is already hidden.
    EXPECT_TRUE(BackButton::listeners.empty());
}

TEST_F(SkinShopTest, OpeningTheShopBeforeTheNextGameDropsTheAnnouncementButNotTheBadges) {
    state->currentState(GameState::State::InGame);
    levels->OnLevelUp();  // two games: skin 2
    state->currentState(GameState::State::GameOver);
    AbstractChallengeProgress& two = *entries[1];
    ASSERT_TRUE(two.IsUnlocked());

    shop->OnShowPopup();
    EXPECT_EQ(SentCount("click_skin_shop"), 1);
    // Opening the shop empties the list of pending announcements at once. The mark on the entry is
    // separate and stays until the skin is selected.
    EXPECT_TRUE(shop->unlockedSkins().empty());
    EXPECT_TRUE(two._newSkinMark->activeSelf());
    shop->OnHidePopup();
    WaitForPanels();
    EXPECT_TRUE(badge->activeSelf()) << "still untried";

    // With the list empty this must do nothing: no popup and no pause.
    shop->ShowAvailableNewSkin();
    EXPECT_FALSE(Shown(completed));
    EXPECT_EQ(TimeScale(), 1.0f);

    shop->OnShowPopup();
    WaitForPanels();
    // Requesting an unlocked skin selects it, which also clears its mark. The menu badge is
    // checked after the shop closes and is gone, as no other new skin is left untried.
    two.OnRequestChallengeProgress();
    EXPECT_EQ(selected.back(), 2);
    EXPECT_FALSE(two._newSkinMark->activeSelf());
    shop->OnHidePopup();
    WaitForPanels();
    EXPECT_FALSE(badge->activeSelf()) << "tried now";
}

TEST_F(SkinShopTest, TheShopPausesWhileOpenWithThePulseOnUnscaledTimeAndClosesByButtonOrBackKey) {
    // Both ways of closing run one after the other in the same scene, so the second round also
    // shows that the first left the shop fit to be opened again.
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "close button");
        const Vector3 restScale = selector->transform().localScale;
        shop->OnShowPopup();
        EXPECT_TRUE(PanelUp());
        WaitForPanels();
        EXPECT_EQ(TimeScale(), 0.0f);
        // The frame is moved under the placeholder in the cell of the selected skin, which here is
        // the default one.
        EXPECT_EQ(selector->transform().parent(), entries[0]->transform().parent()->Find("SelectorPlaceholder"));
        // Subtracts the frames that WaitForPanels has already spent from the 0.25 s of the pulse.
        // Step runs nothing for a count of zero or less.
        Step(static_cast<int>(0.25f / STEP) - static_cast<int>(PANEL_SECONDS / STEP) - 3);
        // From a resting scale of 1 the frame must have grown beyond 1.3 on its way to 1.5. At
        // time scale 0 this is possible on unscaled time alone.
        EXPECT_GT(selector->transform().localScale.x, restScale.x + 0.3f) << "pulsing while the game is paused";

        if (byBackKey) {
            ASSERT_TRUE(BackButton::listeners.InvokeLast());
        } else {
            shop->OnHidePopup();
        }
        // Time resumes when the close is requested, before the hide animation ends; the panel
        // itself is still active until the wait below is over.
        EXPECT_EQ(TimeScale(), 1.0f) << "at once";
        EXPECT_TRUE(BackButton::listeners.empty());
        WaitForPanels();
        EXPECT_FALSE(PanelUp());
        EXPECT_FALSE(selector->sequence.IsActive());
        // The pulse may stop at any size, so the test notes that size and checks that ten more
        // frames leave it alone.
        const Vector3 stopped = selector->transform().localScale;
        Step(10);
        EXPECT_EQ(selector->transform().localScale, stopped) << "the pulse is gone";
        // Puts the frame back to its size before the pulse, so the next round measures growth from
        // the same start.
        selector->transform().localScale = restScale;
    }
}

TEST_F(SkinShopTest, ALockedSkinsProgressPopupShowsThreeOfTen) {
    AbstractChallengeProgress& three = *entries[2];
    // The goal is raised after loading, so the popup has to read it when asked. Three of ten gives
    // the text 3/10 and a bar at 0.3.
    three.challengeItem->maxValue = 10;
    three.UpdateChallengeProgress(3);
    // Starts at -1, outside the slider's range, so the check fails if the listener is not called.
    float drawn = -1.0f;  // what a bar drawn for the slider is told
    progress->_challengeProgress->onValueChanged.Subscribe([&drawn](float v) { drawn = v; });
    shop->OnShowPopup();
    WaitForPanels();
    // The skin is still locked, so the same request that selects an unlocked skin opens its
    // progress popup instead.
    three.OnRequestChallengeProgress();
    EXPECT_TRUE(Shown(progress));
    EXPECT_EQ(progress->_challengeProgressText->text(), "3/10");
    EXPECT_FLOAT_EQ(progress->_challengeProgress->value(), 0.3f);
    EXPECT_FLOAT_EQ(drawn, 0.3f);
    EXPECT_TRUE(progress->_challengeProgress->gameObject().activeSelf());
    EXPECT_EQ(selected, std::vector<int>{1}) << "a locked skin is not selected";

    // Both the shop and the popup on top of it listen for the back key. The last to register is
    // the popup, so one press closes it and leaves the shop's listener as the one remaining.
    BackButton::listeners.InvokeLast();  // closes the popup only
    WaitForPanels();
    EXPECT_FALSE(Shown(progress));
    EXPECT_TRUE(PanelUp());
    EXPECT_EQ(BackButton::listeners.size(), 1u);

    // A skin won only by videos has no counter to show.
    AbstractChallengeProgress& videos = *entries[1];
    // This goal is a marker and not a count to reach. The popup still opens, but its bar and text
    // are switched off.
    videos.challengeItem->maxValue = ChallengeItem::VIDEOS_ONLY_GOAL;
    videos.challengeItem->watchAdCounter = 2;
    videos.OnRequestChallengeProgress();
    EXPECT_TRUE(Shown(progress));
    EXPECT_FALSE(progress->_challengeProgress->gameObject().activeSelf());
    EXPECT_FALSE(progress->_challengeProgressText->gameObject().activeSelf());
}

// The snake's object with its body chain of two segments (each a mesh under a segment)
// and a head child; ChangeSkin dresses both on every selection.
TEST(ChangeSkinTest, TheHeadGetsItsLookAndRotationAndTheBodyTheMaterialWithOrWithoutAHeadMesh) {
    struct Case {
        const char* name;
        bool headMesh;
        bool headMaterial;
    };
    // The three cases cover a skin with a head material, one without it that falls back to the
    // body material, and a head that has no renderer to dress.
    const Case cases[] = {{"head's own look", true, true}, {"the skin's material on the head", true, false},
                          {"a head without any mesh", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::SetSink([](const std::string&) {});  // the chain's partners are missing on purpose
        Scene scene;
        GameObject& player = scene.CreateGameObject("Player");
        auto& chain = player.AddComponent<BodyChain>();
        chain.maxBodyCount = 2;
        // The chain calls this to furnish each segment. The mesh becomes the segment's first
        // child, which is where the check below looks for it.
        chain.bodyElement = [](GameObject& root) {
            root.scene().CreateGameObject("Mesh", &root.transform()).AddComponent<MeshRenderer>(PrimitiveType::Cube, nullptr);
        };
        auto& change = player.AddComponent<ChangeSkin>();
        GameObject& head = scene.CreateGameObject("Head", &player.transform());
        GameObject& headMeshObject = scene.CreateGameObject("HeadMesh", &head.transform());
        // In the last case the child object exists but has no renderer, so dressing the head must
        // cope with finding none and the body must still get its material.
        MeshRenderer* headRenderer = c.headMesh ? &headMeshObject.AddComponent<MeshRenderer>() : nullptr;
        change._playerHead = &head;
        scene.Load();

        ChallengeItem skin;
        skin.material = std::make_shared<Material>(Color{1, 0, 0, 1});
        if (c.headMaterial) skin.headMaterial = std::make_shared<Material>(Color{0, 1, 0, 1});
        skin.playerRotation = {0, 0, 45};
        // Raises the selection without any shop or entry. It comes after loading, so that
        // ChangeSkin is already listening and the chain has its segments.
        AbstractChallengeProgress::OnSelectSkin.Invoke(skin);

        for (GameObject* segment : chain.chain()) {
            // Compares pointers: the segments share the skin's own material rather than copies of
            // it.
            EXPECT_EQ(segment->transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>()->sharedMaterial, skin.material);
        }
        if (headRenderer) {
            EXPECT_EQ(headRenderer->sharedMaterial, c.headMaterial ? skin.headMaterial : skin.material);
            // The rotation is expected on the mesh object and not on the head above it, so the
            // look turns without turning the head.
            EXPECT_NEAR(headMeshObject.transform().localEulerAngles().z, 45.0f, 1e-3f);
        }
        // The event is static, so this case's scene is unloaded before the next one raises it
        // again.
        scene.Unload();
        Log::SetSink(nullptr);
    }
}

}  // namespace
