// The menu's rate-us and privacy links: the store page with the application's id, the
// "click_rateus" event, the answers that stop the asking, the level-ups that listen for
// an answer, and addresses that are not http(s) refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/LevelManager.h"
#include "online/BuildSettings.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/UrlOpener.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "support/StatisticsSink.h"
#include "ui/DesktopPlatform.h"
#include "ui/PolicyLink.h"
#include "ui/RateUsComponent.h"
#include "ui/RateUsManager.h"

namespace {

// Keeps each address in the order it was asked for and reports success, so a test can compare the
// exact list of pages the code under test tried to open.
class RecordingOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class RateUsTest : public SceneFixture {
protected:
    // The changed settings are installed and the manager's two references are filled in before
    // scene.Load(), so whatever runs at load or on the first frame already finds them.
    void SetUp() override {
        UrlOpener::SetBackend(&opener);
        saved = BuildSettings::Current();
        BuildSettings settings = saved;
        settings.statisticsHost = "127.0.0.1:" + std::to_string(sink.port);
        settings.storePageUrl = "https://store.example/details";
        BuildSettings::SetCurrent(settings);
        GameObject& menu = scene.CreateGameObject("Menu");
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();
        rate = &menu.AddComponent<RateUsComponent>();
        manager = &menu.AddComponent<RateUsManager>();
        manager->levelManager = levels;
        manager->_rateUsComponent = rate;
        policy = &menu.AddComponent<PolicyLink>();
        scene.Load();
        Step();
    }
    // The backend points at opener, a member of this fixture, so it has to be detached before the
    // fixture is destroyed. The settings are process-wide and go back to the copy taken in SetUp.
    void TearDown() override {
        UrlOpener::SetBackend(nullptr);
        BuildSettings::SetCurrent(saved);
    }
    // The reference form of dynamic_cast throws when the bridge is of another type, so a wrong
    // bridge fails the test. The bridge must exist by then, hence the frame stepped in SetUp.
    DesktopPlatform& Platform() { return dynamic_cast<DesktopPlatform&>(*rate->m_currentPlatform); }
    // A missing key reads as 1, still asking, which is why deleting the key is enough to reset a
    // case.
    int ShowRateUs() { return scene.settings().GetInt(RateUsManager::KEY_SHOW_RATE_US, 1); }

    QuietLog quiet;
    StatisticsSink sink;
    RecordingOpener opener;
    BuildSettings saved;
    LevelManager* levels = nullptr;
    RateUsComponent* rate = nullptr;
    RateUsManager* manager = nullptr;
    PolicyLink* policy = nullptr;
};

TEST_F(RateUsTest, ThePressSendsItsEventOnceAndOpensTheStorePageOfTheGame) {
    ASSERT_NE(rate->m_currentPlatform, nullptr) << "made on the first frame";
    rate->ShowRateUs();
    // The event goes over a loopback connection, so frames are stepped until it arrives. The
    // opened page is recorded directly and needs no wait.
    ASSERT_TRUE(StepUntil([&] { return sink.Count("click_rateus") == 1; }));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://store.example/details?id=com.farrowlight.pelmora"}));
    rate->OpenAppRatingPage();
    EXPECT_EQ(opener.opened.size(), 2u);
    // A few more frames give an unwanted second event the chance to arrive before the count is
    // checked.
    Step(5);
    EXPECT_EQ(sink.Count("click_rateus"), 1) << "only the button's press is counted";
}

TEST_F(RateUsTest, RatedAndDeclinedStopTheAskingAndRemindDoesNot) {
    struct Case {
        RateInfo state;
        int stored;
        std::size_t pagesOpened;
    };
    // REMIND expects 1, the same value an untouched key gives. DECLINED and RATED must both store
    // 0, and only RATED also opens a page.
    const Case cases[] = {{RateInfo::REMIND, 1, 0}, {RateInfo::DECLINED, 0, 0}, {RateInfo::RATED, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        scene.settings().DeleteKey(RateUsManager::KEY_SHOW_RATE_US);
        opener.opened.clear();
        rate->SetNativeDelegateResponseCallback([this](RateInfo s) { manager->OnRateUsCallback(s); });
        Platform().OnShowRateUsComplete(c.state);
        EXPECT_EQ(ShowRateUs(), c.stored);
        EXPECT_EQ(opener.opened.size(), c.pagesOpened) << "a rating opens the store page";
    }
    // No callback given keeps the one held.
    rate->SetNativeDelegateResponseCallback(nullptr);
    scene.settings().DeleteKey(RateUsManager::KEY_SHOW_RATE_US);
    // The callback from the last turn of the loop must still be in place: without it the deleted
    // key would read 1, not 0.
    Platform().OnShowRateUsComplete(RateInfo::DECLINED);
    EXPECT_EQ(ShowRateUs(), 0);
}

// Every sixth level (with the default of 7) listens for the store's answer, while the
// player has not answered for good.
TEST_F(RateUsTest, LevelUpsThatAreMultiplesListenForTheAnswer) {
    struct Case {
        int levelIndex;
        int showRateUs;
        bool listens;
    };
    // 6 and 12 are multiples of six and listen, 5 and 13 are not. 0 is a multiple too but is left
    // out, and the last case is level 6 after the player has already answered for good.
    const Case cases[] = {{0, 1, false}, {5, 1, false}, {6, 1, true}, {12, 1, true}, {13, 1, false}, {6, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelIndex);
        // A fresh bridge, so that only this level-up's callback is held.
        rate->m_currentPlatform = std::make_unique<DesktopPlatform>(rate->AppLink());
        scene.settings().SetInt(RateUsManager::KEY_SHOW_RATE_US, c.showRateUs);
        levels->LevelUpEvent.Invoke(c.levelIndex);
        // Back to 1 before the answer comes, so that a 0 read afterwards can only have been
        // written by a callback. Otherwise the case that starts with 0 would look as if it had
        // listened.
        scene.settings().SetInt(RateUsManager::KEY_SHOW_RATE_US, 1);
        Platform().OnShowRateUsComplete(RateInfo::DECLINED);
        EXPECT_EQ(ShowRateUs(), c.listens ? 0 : 1);
    }
    // Checked over all the cases together, since opener is not cleared between them and a declined
    // answer opens no page.
    EXPECT_TRUE(opener.opened.empty()) << "no prompt or page in the middle of play";
}

TEST_F(RateUsTest, ThePolicyLinkOpensOnlyHttpAddresses) {
    // Plain http is accepted as well as https, with or without a port.
    const struct {
        const char* url;
        bool opens;
    } cases[] = {{"https://pelmora.example/privacy", true},
                 {"http://127.0.0.1:8787/privacy", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared in each turn so that the size counts this address alone.
        opener.opened.clear();
        policy->policyPageURL = c.url;
        policy->OpenLink();
        EXPECT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
    }
}

}  // namespace
