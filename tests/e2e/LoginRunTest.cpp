// Logging in in the shipped game scene, by taps, against the real pelmora-server: a run
// that reaches the top ten while logged out is invited to log in; the player picks a
// name in the login dialog, and the score is sent again and listed under that name;
// a relaunch on the same settings is still logged in; a second device logs into the same
// account with the name and the code the first one shows; logging out is forgotten for good.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flow/GameState.h"
#include "flow/ResetPlayer.h"
#include "flow/SessionScoreManager.h"
#include "online/BuildSettings.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardModel.h"
#include "online/LeaderBoardScroller.h"
#include "online/PersonItem.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiImage.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/social/HouseLoginDialog.h"
#include "platform/social/HouseSocialLogin.h"
#include "platform/social/SocialLoginSdk.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "support/GameSceneRig.h"
#include "support/OfflineServices.h"
#include "support/QuietLog.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "ui/GameOverPopup.h"
#include "ui/SecondChanceManager.h"

namespace {

// One launch of the game on a settings store that outlives it.
class Launch : public SceneDriver {
public:
    explicit Launch(ISettingsStore& store) : SceneDriver(scene) {
        scene.SetSettingsStore(&store);
        std::string error;
        ok = BuildShippedScene(scene, error);
        EXPECT_TRUE(ok) << error;
        if (!ok) return;
        death = &scene.CreateGameObject("DeathInUpdate").AddComponent<DeathInUpdate>();
        scene.Load();
        GameObject* gm = scene.FindWithTag("GameManager");
        state = gm->GetComponent<GameState>();
        reset = scene.FindWithTag("Player")->GetComponent<ResetPlayer>();
        scores = scene.FindObjectOfType<SessionScoreManager>(true);
        gameOver = scene.FindObjectOfType<GameOverPopup>(true);
        death->state = state;
        Step(40);  // the start screen's panels have come in
    }
    ~Launch() {
        scene.Unload();
        scene.SetSettingsStore(nullptr);
    }

    GameObject* Dialog() { return Shown(HouseLoginDialog::OBJECT_NAME); }
    // Types into a field of the login dialog, as the window's text input would.
    void TypeInto(const std::string& field, const std::string& text) {
        TapOn(field, Dialog());
        scene.input.PushText(text);
        Step();
    }
    // A run that scores points and dies, up to its game-over screen.
    void PlayAndDie(int points) {
        Step(20);
        scene.input.PushPointerDown(270, 480);
        Step();
        scene.input.PushPointerUp(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
        Step(30);
        scores->OnPerfectWave(Vector3(0.0f), points);
        death->armed = true;
        Step();
        ASSERT_TRUE(StepUntil([&] { return state->IsGameOver() && reset->isGameOverPopupShown(); }));
    }
    std::string Text(const std::string& name, GameObject* root = nullptr) {
        GameObject* element = root ? Under(*root, name) : scene.Find(name, true);
        Label* label = element ? element->GetComponentInChildren<Label>(true) : nullptr;
        return label ? label->text() : std::string();
    }

    QuietLog quiet;
    Scene scene;
    bool ok = false;
    DeathInUpdate* death = nullptr;
    GameState* state = nullptr;
    ResetPlayer* reset = nullptr;
    SessionScoreManager* scores = nullptr;
    GameOverPopup* gameOver = nullptr;
};

class LoginRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start({"--db", dir.File("server.db")}, dir.File("server.err")));
        saved = BuildSettings::Current();
        BuildSettings settings = saved;
        const std::string host = "127.0.0.1:" + std::to_string(server.port);
        settings.statisticsHost = settings.leaderboardHost = settings.identityHost = host;
        BuildSettings::SetCurrent(settings);
        login = std::make_unique<HouseSocialLogin>(HouseSocialLogin::Settings{host, nullptr});
        SocialLoginSdk::SetDefault(login.get());
        FacebookManager::userID.reset();
        FacebookManager::tokenString.reset();
    }
    void TearDown() override {
        SocialLoginSdk::SetDefault(nullptr);
        BuildSettings::SetCurrent(saved);
        LeaderBoardModel::Instance().OnUploadResult.Clear();
    }

    // The server's list as the leaderboard screen gets it.
    std::vector<PersonInfo> RankList(Launch& game) {
        std::optional<std::vector<PersonInfo>> persons;
        bool answered = false;
        LeaderBoardModel::Instance().GetRankList([&](bool success, const std::string& text) {
            answered = true;
            if (success) persons = LeaderBoardModel::Instance().GetPersons(text);
        });
        EXPECT_TRUE(game.StepUntil([&] { return answered; }));
        return persons.value_or(std::vector<PersonInfo>{});
    }

    TempDir dir;
    ServerProcess server;
    BuildSettings saved;
    std::unique_ptr<HouseSocialLogin> login;
};

TEST_F(LoginRunTest, ATopTenPlayerLogsInFromTheInvitationAndIsListedUnderTheNameTheyPicked) {
    MemorySettingsStore store;
    std::string code;
    {
        Launch game(store);
        ASSERT_TRUE(game.ok);
        ASSERT_TRUE(game.StepUntil([&] { return game.Shown("LoginButton") != nullptr; }));
        EXPECT_FALSE(FacebookManager::IsLoggedIn());

        // An empty board: the anonymous upload of the first run is rank 1.
        game.PlayAndDie(120);
        const int best = game.scores->SessionBestScore();
        ASSERT_TRUE(game.StepUntil([&] { return game.gameOver->ratingStringText == 1; }));
        game.TapOn("Continue", &game.gameOver->gameObject());
        ASSERT_NE(game.Shown("FBLoginPopup"), nullptr) << "the continue control asks for a login first";
        EXPECT_TRUE(game.state->IsGameOver());

        game.TapOn("LoginButton", game.Shown("FBLoginPopup"));
        ASSERT_TRUE(game.StepUntil([&] { return game.Dialog() != nullptr; }));
        game.TypeInto("NameField", "Zoë");
        game.TapOn("Submit", game.Dialog());
        // The code for another device is shown once, before the login completes.
        ASSERT_TRUE(game.StepUntil([&] { return game.Text("Message", game.Dialog()).find("code") != std::string::npos; }));
        const std::string message = game.Text("Message", game.Dialog());
        code = message.substr(message.size() - 9);
        EXPECT_EQ(code[4], '-') << message;
        EXPECT_FALSE(FacebookManager::IsLoggedIn());
        game.TapOn("Submit", game.Dialog());

        ASSERT_TRUE(game.StepUntil([&] { return FacebookManager::IsLoggedIn(); }));
        EXPECT_EQ(game.Shown("FBLoginPopup"), nullptr) << "the invitation closed with the login";
        EXPECT_FALSE(LeaderBoardModel::Instance().IsTopTenPlayer());
        EXPECT_TRUE(game.scene.Find("LogoutButton", true)->activeSelf()) << "on the menu under the game-over screen";
        // The score went again, under the player's name and avatar.
        std::vector<PersonInfo> list;
        ASSERT_TRUE(game.StepUntil([&] {
            list = RankList(game);
            return !list.empty();
        }));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "Zoë");
        EXPECT_EQ(list[0].grade, best);
        EXPECT_EQ(list[0].facebookId, *FacebookManager::userID);
        EXPECT_EQ(list[0].head.rfind("http://", 0), 0u) << list[0].head;
        EXPECT_EQ(list[0].accessToken, "") << "nobody's token is handed out";

        // The game-over screen's TOP lists the player, marked as their own row, with the
        // avatar the server drew.
        game.TapOn("LeaderboardButton", &game.gameOver->gameObject());
        LeaderBoardScroller* board = game.scene.FindObjectOfType<LeaderBoardScroller>(true);
        ASSERT_NE(board, nullptr);
        PersonItem* row = nullptr;
        ASSERT_TRUE(game.StepUntil([&] {
            GameObject* first = board->itemList.empty() ? nullptr : board->itemList.front().Get();
            row = first ? first->GetComponent<PersonItem>() : nullptr;
            return row && row->picture && row->picture->sprite && row->picture->sprite->width() == 128;
        }));
        EXPECT_EQ(row->personName->text(), "Zoë");
        EXPECT_TRUE(row->isOwnRow());
        game.TapOn("CloseButton", &board->gameObject());
        EXPECT_TRUE(game.StepUntil([&] { return !board->gameObject().activeInHierarchy(); }, std::chrono::seconds(2)));
        EXPECT_TRUE(game.state->IsGameOver()) << "looking at the list started no game";

        // Logged in now, the continue control goes on to the next game.
        game.TapOn("Continue", &game.gameOver->gameObject());
        EXPECT_TRUE(game.StepUntil([&] { return game.state->IsInGame(); }));
    }
    const std::string userId = *FacebookManager::userID;
    const std::string token = store.GetString(HouseSocialLogin::KEY_TOKEN, "");
    EXPECT_EQ(token.size(), 64u) << "the login is kept in the settings store";

    {
        // A relaunch is still logged in, without a dialog.
        FacebookManager::userID.reset();
        Launch again(store);
        ASSERT_TRUE(again.StepUntil([&] { return FacebookManager::IsLoggedIn(); }));
        EXPECT_EQ(*FacebookManager::userID, userId);
        EXPECT_EQ(again.Dialog(), nullptr);
        EXPECT_NE(again.Shown("ProfileView"), nullptr);
        EXPECT_EQ(again.Text("Name", again.Shown("ProfileView")), "Zoë");
    }

    {
        // A second device: the same account from the name and the code, a token of its own.
        MemorySettingsStore other;
        FacebookManager::userID.reset();
        Launch device(other);
        device.TapOn("LoginButton");
        ASSERT_TRUE(device.StepUntil([&] { return device.Dialog() != nullptr; }));
        device.TapOn("Switch", device.Dialog());
        device.TypeInto("NameField", "zoë");
        device.TypeInto("CodeField", code);
        device.TapOn("Submit", device.Dialog());
        ASSERT_TRUE(device.StepUntil([&] { return FacebookManager::IsLoggedIn(); }));
        EXPECT_EQ(*FacebookManager::userID, userId);
        EXPECT_NE(other.GetString(HouseSocialLogin::KEY_TOKEN, ""), token);

        // Logging out there forgets that device's login, and the next start stays out.
        device.TapOn("LogoutButton");
        EXPECT_FALSE(FacebookManager::IsLoggedIn());
        EXPECT_EQ(other.GetString(HouseSocialLogin::KEY_TOKEN, ""), "");
        EXPECT_NE(device.Shown("LoginButton"), nullptr);
    }
}

}  // namespace
