// The leaderboard screen as the game builds it, against a leaderboard server on loopback
// that counts rank-list requests: rows, places, pictures, the own row, the reload on a
// later opening, and the loading, error and empty states with the refresh control.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "online/AsyncImageDownload.h"
#include "online/BuildSettings.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardMenu.h"
#include "online/LeaderBoardScroller.h"
#include "online/PersonItem.h"
#include "platform/GameObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/GameScreens.h"
#include "scene/LeaderboardBuilder.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "support/LoopbackServer.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "ui/AnimatingButton.h"
#include "ui/BackButton.h"

namespace {

// Makes a PNG of one colour in memory, so no image file is needed. The picture is written into a
// 64 KiB buffer, and the stream position after saving tells how many bytes are used, so it must be
// read before the stream is closed. A failure gives an empty string.
std::string Png(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 20, 200, 40, 255));
    std::vector<char> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    const bool saved = IMG_SavePNG_RW(surface, rw, 0) == 0;
    const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return saved ? std::string(buffer.data(), size) : std::string();
}

struct Person {
    int rank;
    std::string name, head, facebookId;
};

// Builds the answer the game expects from the rank alone: rank 4 gives a grade of 996 and level
// "6". Names and addresses are inserted without escaping, so they must not hold quotes or
// backslashes. An empty vector gives a valid answer with an empty data array, which the empty-list
// case uses.
std::string RankList(const std::vector<Person>& persons) {
    std::string data;
    for (const Person& p : persons) {
        if (!data.empty()) data += ",";
        data += R"({"facebookId":")" + p.facebookId + R"(","grade":)" + std::to_string(1000 - p.rank) +
                R"(,"level":")" + std::to_string(p.rank + 2) + R"(","country":"FRANCE","name":")" + p.name +
                R"(","head":")" + p.head + R"(","rank":)" + std::to_string(p.rank) + "}";
    }
    return R"({"errno":0,"modules":{"getRankList":{"errno":0,"data":[)" + data + "]}}}";
}

// Builds the real screen against a server in the same process. The request handlers run on the
// server's threads while the test steps the scene on its own, so the answer, the status and the
// request count are used under the mutex, and the held request is coordinated through an atomic
// flag and a gate.
class LeaderBoardScreenTest : public SceneFixture {
protected:
    void SetUp() override {
        // The listeners are static and outlive a test. A handler left by an earlier one would
        // break the checks on their number and receive the back key instead of this screen.
        BackButton::listeners.Clear();
        auto& http = server.http();
        http.Post("/intf/index", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex);
            // The count goes up for each rank request, held or not, because it is the left side of
            // the condition. Only the first request can be held.
            const bool held = ++rankRequests == 1 && holdFirst;
            if (held) {
                // The first request fails, but only after the test lets it go.
                lock.unlock();
                firstArrived = true;
                gate.Wait(std::chrono::seconds(10));
                res.status = 500;
                return;
            }
            res.status = status;
            res.set_content(answer, "application/json");
        });
        http.Get("/head.png", [](const httplib::Request&, httplib::Response& res) { res.set_content(Png(20, 20), "image/png"); });
        // httplib tries handlers in the order they were added, so this pattern must come after the
        // picture's path or it would answer that request with plain text.
        http.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        ASSERT_TRUE(server.Start());
        saved = BuildSettings::Current();
        BuildSettings settings;
        // The port is known only once the server has started, and the hosts must be set before the
        // scene is loaded, so these lines belong between the two.
        settings.statisticsHost = settings.leaderboardHost = "127.0.0.1:" + std::to_string(server.port());
        BuildSettings::SetCurrent(settings);

        scene.input.SetScreenSize(540, 960);
        GameObject& canvasObject = scene.CreateGameObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        canvasObject.AddComponent<Canvas>();
        icons = ScreenIcons::Paint();
        out.leaderboardButton = &kit::RoundButton(scene, "LeaderboardButton", canvasObject.transform(), {0, 0}, "TOP");
        // Switched off here so that the first test can show that loading the scene switches it on.
        out.leaderboardButton->SetActive(false);
        BuildLeaderboard(scene, canvasObject.transform(), icons, out);
        scroller = out.leaderBoardScroller;
        scene.Load();
    }
    void TearDown() override {
        // The gate is opened before the server stops, since a handler still waiting there would
        // hold up the stop until its wait ran out.
        gate.Open();
        server.Stop();
        FacebookManager::userID.reset();
        BackButton::listeners.Clear();
        BuildSettings::SetCurrent(saved);
    }

    // Status and body change under one lock, so a request being answered on another thread cannot
    // get the new status with the old body.
    void Answer(int newStatus, std::string body) {
        std::lock_guard<std::mutex> lock(mutex);
        status = newStatus;
        answer = std::move(body);
    }
    int RankRequests() {
        std::lock_guard<std::mutex> lock(mutex);
        return rankRequests;
    }
    bool Loading() const { return scroller->loadingImage->activeSelf(); }
    bool ErrorShown() const { return scroller->errorView->activeSelf(); }
    // Opens the screen as a player does, through the button, and returns when the loading picture
    // is gone, whether rows or an error came. The loading state is checked before the first step,
    // so it has to appear with the click itself.
    void Open() {
        out.leaderboardButton->GetComponent<AnimatingButton>()->onClick.Invoke();
        ASSERT_TRUE(scroller->gameObject().activeSelf());
        EXPECT_TRUE(Loading());
        EXPECT_FALSE(ErrorShown());
        ASSERT_TRUE(StepUntil([this] { return !Loading(); }));
        Step();  // the destroys of replaced rows take effect at the frame's end
    }
    void CloseByBackKey() {
        ASSERT_TRUE(BackButton::listeners.InvokeLast());
        // Gives the closing half a second of scene time, after which the screen must be inactive.
        StepFor(0.5f);
        ASSERT_FALSE(scroller->gameObject().activeSelf());
    }
    // Valid only for rows of persons. The blank row at the end has no PersonItem, so its index
    // would dereference a null pointer.
    PersonItem& Row(std::size_t i) { return *scroller->itemList.at(i)->GetComponent<PersonItem>(); }
    float ContentHeight() const { return scroller->content->sizeDelta.y; }

    LoopbackServer server;
    std::mutex mutex;
    int status = 200;
    std::string answer = RankList({{1, "Ann", "", ""}, {2, "Bob", "", ""}, {3, "Cy", "", ""}});
    int rankRequests = 0;
    bool holdFirst = false;  // set before the first request
    std::atomic<bool> firstArrived{false};
    Gate gate;
    BuildSettings saved;
    ScreenIcons icons;
    GameScreens out;
    LeaderBoardScroller* scroller = nullptr;
};

TEST_F(LeaderBoardScreenTest, TheTopButtonIsUpAndTheScreenClosedAtLoad) {
    EXPECT_TRUE(out.leaderboardButton->activeSelf());
    EXPECT_FALSE(scroller->gameObject().activeSelf());
    StepFor(0.5f);
    EXPECT_EQ(RankRequests(), 0) << "nothing is asked for before the screen opens";
}

TEST_F(LeaderBoardScreenTest, EveryPersonGetsARowAndTheListEndsWithABlankOne) {
    struct Case {
        std::vector<Person> persons;
    };
    // The fourth person in the second case is the first without a medal, and the markup in the
    // name must show up as plain text. Both cases run in one scene, so the second also replaces
    // the rows of the first.
    const std::vector<Case> cases = {
        {{{1, "Ann", "", ""}, {2, "Bob", "", ""}, {3, "Cy", "", ""}}},
        {{{1, "Ann", "", ""}, {2, "Bob", "", ""}, {3, "Cy", "", ""}, {4, "<color=#FF0000>Dee</color>", "", ""}}},
    };
    for (const Case& c : cases) {
        Answer(200, RankList(c.persons));
        Open();
        const std::size_t n = c.persons.size();
        ASSERT_EQ(scroller->itemList.size(), n + 1);
        EXPECT_EQ(scroller->itemList.back()->GetComponent<PersonItem>(), nullptr) << "the blank row";
        // The content is one row higher than the list: three persons give four entries with the
        // blank one, and a height of five rows.
        EXPECT_FLOAT_EQ(ContentHeight(), static_cast<float>(scroller->itemHeight * (n + 2)));
        // Rows stack down in list order, one below the other.
        for (std::size_t i = 1; i < scroller->itemList.size(); ++i) {
            EXPECT_LT(scroller->itemList[i]->GetComponent<RectTransform>()->anchoredPosition.y,
                      scroller->itemList[i - 1]->GetComponent<RectTransform>()->anchoredPosition.y);
        }
        const std::shared_ptr<Texture> medals[] = {icons.medalOne, icons.medalTwo, icons.medalThree};
        for (std::size_t i = 0; i < n; ++i) {
            PersonItem& row = Row(i);
            // Ranks follow the list order from 1, so a rank of 3 or less means an index below 3,
            // and the lookup in medals stays in range.
            const bool medal = c.persons[i].rank <= 3;
            EXPECT_EQ(row.rakingImage->gameObject().activeSelf(), medal) << i;
            EXPECT_EQ(row.rakingText->gameObject().activeSelf(), !medal) << i;
            if (medal) {
                EXPECT_EQ(row.rakingImage->sprite, medals[i]) << i;
            } else {
                EXPECT_EQ(row.rakingText->plain(), std::to_string(c.persons[i].rank));
            }
            // Names are shown as typed, tags and all.
            EXPECT_EQ(row.personName->plain(), c.persons[i].name);
            EXPECT_EQ(row.local->plain(), "FRANCE");
            EXPECT_EQ(row.score->plain(), std::to_string(1000 - c.persons[i].rank));
            EXPECT_EQ(row.levelText->plain(), "LEVEL " + std::to_string(c.persons[i].rank + 2));
        }
        CloseByBackKey();
    }
}

TEST_F(LeaderBoardScreenTest, TheFirstOpeningUsesTheCreationRequestAndLaterOnesReload) {
    Open();
    EXPECT_EQ(RankRequests(), 1);
    ASSERT_EQ(scroller->itemList.size(), 4u);
    // Kept only to be compared with the new first row. It must not be dereferenced after the
    // reload, which destroys the old rows.
    GameObject* firstRow = scroller->itemList[0].Get();
    CloseByBackKey();
    EXPECT_EQ(RankRequests(), 1) << "closing asks for nothing";

    Answer(200, RankList({{1, "Eve", "", ""}}));
    Open();
    EXPECT_EQ(RankRequests(), 2);
    ASSERT_EQ(scroller->itemList.size(), 2u) << "the old rows are gone, the new list is shown";
    EXPECT_NE(scroller->itemList[0].Get(), firstRow);
    EXPECT_EQ(Row(0).personName->plain(), "Eve");
    EXPECT_EQ(BackButton::listeners.size(), 1u) << "one back handler while open, whatever the number of openings";
}

TEST_F(LeaderBoardScreenTest, PicturesArriveInTheirRowsAndAnEmptyHeadKeepsThePlaceholder) {
    // Set before the screen opens, because the rows are matched against this id. The third
    // person's empty id must not count as a match.
    FacebookManager::userID = "me";
    Answer(200, RankList({{1, "Ann", server.Url("/head.png"), "someone"}, {2, "Me", "", "me"}, {3, "Cy", "", ""}}));
    Open();
    PersonItem& withHead = Row(0);
    // Open waits for the list only. The picture is fetched separately and can arrive later, so it
    // needs its own wait. The width of 20 below shows that it is the served image.
    ASSERT_TRUE(StepUntil([&] { return withHead.picture->sprite != icons.silhouette; }));
    EXPECT_EQ(withHead.picture->sprite->width(), 20);
    EXPECT_EQ(Row(1).picture->sprite, icons.silhouette) << "no head: the template's picture stays";
    EXPECT_EQ(Row(2).picture->sprite, icons.silhouette);
    // Only the logged-in player's row is marked.
    EXPECT_FALSE(Row(0).ownRowMark->activeSelf());
    EXPECT_TRUE(Row(1).ownRowMark->activeSelf());
    EXPECT_FALSE(Row(2).ownRowMark->activeSelf()) << "an empty id is nobody's row";
}

TEST_F(LeaderBoardScreenTest, AListThatCannotBeShownGetsTheErrorViewAndRefreshTriesAgain) {
    QuietLog quiet;
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* message;
    };
    // A status of 200 is not enough: a body that is not JSON or lacks the rank list shows the same
    // message as a server error. A well-formed list without persons has a message of its own.
    const std::vector<Case> cases = {
        {"server error", 500, "{}", LeaderBoardScroller::ERROR_FAILED},
        {"not JSON", 200, "<html>", LeaderBoardScroller::ERROR_FAILED},
        {"no rank list", 200, R"({"modules":{}})", LeaderBoardScroller::ERROR_FAILED},
        {"empty list", 200, RankList({}), LeaderBoardScroller::ERROR_EMPTY},
    };
    bool first = true;
    for (const Case& c : cases) {
        Answer(c.status, c.body);
        Open();
        EXPECT_TRUE(ErrorShown()) << c.what;
        EXPECT_EQ(scroller->errorText->text(), c.message) << c.what;
        // From the second case on this also covers clearing, since the refresh in the first case
        // left two persons and the blank row behind.
        EXPECT_TRUE(scroller->itemList.empty()) << c.what;
        if (first) {
            // The refresh control: loading again, the error gone, a new request, rows.
            first = false;
            const int before = RankRequests();
            Answer(200, RankList({{1, "Ann", "", ""}, {2, "Bob", "", ""}}));
            scroller->Refresh();
            EXPECT_TRUE(Loading());
            EXPECT_FALSE(ErrorShown());
            ASSERT_TRUE(StepUntil([this] { return !Loading(); }));
            EXPECT_EQ(RankRequests(), before + 1);
            EXPECT_FALSE(ErrorShown());
            EXPECT_EQ(scroller->itemList.size(), 3u);
        }
        CloseByBackKey();
    }
}

}  // namespace

namespace {

// The player refreshed while the first request hung; when that one finally fails it must
// not cover the list the refresh brought.
TEST_F(LeaderBoardScreenTest, AnAnswerOvertakenByARefreshIsDropped) {
    QuietLog quiet;
    // Set before the click, since the handler looks at it when the first request arrives.
    holdFirst = true;
    // The Open helper cannot be used here. It waits for loading to end, and the held request keeps
    // the screen loading.
    out.leaderboardButton->GetComponent<AnimatingButton>()->onClick.Invoke();
    ASSERT_TRUE(StepUntil([this] { return firstArrived.load(); }));
    EXPECT_TRUE(Loading());
    // This sends the second request, which is not held and gets the default three persons, so the
    // list has four entries with the blank one.
    scroller->Refresh();
    ASSERT_TRUE(StepUntil([this] { return !Loading(); }));
    ASSERT_EQ(scroller->itemList.size(), 4u);
    // Lets the held handler answer with status 500 after the newer list is already on the screen.
    gate.Open();
    StepFor(0.5f);
    server.Stop();  // the held answer has been delivered or dropped by now
    Step(5);
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(scroller->itemList.size(), 4u);
    // The entry must still refer to a living row. A late failure that destroyed the rows but left
    // the list's size alone would be caught here.
    EXPECT_TRUE(scroller->itemList[0]);
}

}  // namespace
