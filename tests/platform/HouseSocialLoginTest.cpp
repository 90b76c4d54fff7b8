// The identity-service login SDK against a test peer on 127.0.0.1: the dialog's flows
// (a new account with its code screen, a server error shown and tried again, a name
// refused before sending, cancel, logging a second device in with a code, no server),
// the stored login across scenes (confirmed, forgotten on 401, kept offline), logout,
// the account panel's new code, and that no token or code reaches the log.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/CurlHttpClient.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/social/HouseAccountPanel.h"
#include "platform/social/HouseLoginDialog.h"
#include "platform/social/HouseSocialLogin.h"
#include "platform/ui/TextField.h"
#include "platform/IdentityTestPeer.h"
#include "support/QuietLog.h"

namespace {

using namespace std::chrono_literals;
using Mode = HouseLoginDialog::Mode;

// One scene of the game on a shared store, stepped by hand.
struct Device {
    // The store and the screen size are set before Load so that whatever loading starts already
    // finds them. Only the store's address is passed, so the store must outlive the Device.
    explicit Device(ISettingsStore& store) {
        scene.SetSettingsStore(&store);
        scene.input.SetScreenSize(540, 960);
        scene.Load();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(1.0f / 60.0f);
    }
    // Stops at the first frame after which the condition holds, or when the wall clock limit runs
    // out, and returns the condition's final value. The sleep gives the request and the peer's
    // threads time between frames.
    template <typename Done>
    bool StepUntil(Done done, std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    // Goes away with the Device. Tests act out a restart by making a new Device on the same store,
    // so what survives is what was stored.
    Scene scene;
};

class HouseSocialLoginTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its peer.
    void SetUp() override { ASSERT_TRUE(peer.Start()); }

    // The host is a parameter so a test can point the SDK at the peer or at a closed port. The
    // client is borrowed from the fixture, which outlives the SDKs made inside a test body.
    std::unique_ptr<HouseSocialLogin> MakeSdk(const std::string& host) {
        HouseSocialLogin::Settings settings;
        settings.host = host;
        settings.http = &http;
        // Shorter than the five seconds StepUntil waits, so even a request that times out is
        // reported before the test gives up.
        settings.timeoutMs = 3000;
        return std::make_unique<HouseSocialLogin>(settings);
    }
    // Init and wait for its completion; the SDK's visibility reports go to shown.
    void InitAndWait(HouseSocialLogin& sdk, Device& device) {
        bool done = false;
        // The visibility callback stays with the SDK and appends to shown for the rest of the
        // test. Tests that compare the whole list depend on what was reported before.
        sdk.Init([&done] { done = true; }, [this](bool s) { shown.push_back(s); });
        EXPECT_FALSE(done) << "never inside the call";
        ASSERT_TRUE(device.StepUntil([&] { return done; }));
    }
    // Needs a dialog to be up in this scene. It is looked up at the time of the call, so a
    // reference kept from an earlier dialog must not be used after that one closes.
    HouseLoginDialog& Dialog(Device& device) {
        HouseLoginDialog* dialog = HouseLoginDialog::Showing(device.scene);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // Types into the focused field as the window would, then Enter.
    static void TypeAndEnter(Device& device, const std::string& text) {
        // Text and Enter go in on separate frames, so the field already holds the text when Enter
        // submits it.
        device.scene.input.PushText(text);
        device.Step();
        device.scene.input.PushEditKey(EditKey::Enter);
        device.Step();
    }
    void OpenLogin(HouseSocialLogin& sdk) {
        // Answers are appended in the order they arrive, which need not be the order of the calls.
        sdk.LogInWithReadPermissions({"public_profile", "email", "user_friends"},
                                     [this](const LoginResult& r) { results.push_back(r); });
    }
    // A device that made an account "Ann" through the dialog.
    void RegisterAnn(HouseSocialLogin& sdk, Device& device) {
        // Expects results to be empty on entry and Init to have completed. Submit means OK on the
        // code screen and delivers the answer within the call, so no frame is stepped before the
        // count is checked.
        OpenLogin(sdk);
        TypeAndEnter(device, "Ann");
        ASSERT_TRUE(device.StepUntil([&] { return Dialog(device).mode() == Mode::Code; }));
        Dialog(device).Submit();
        ASSERT_EQ(results.size(), 1u);
    }

    // The peer, client and store are fixture members, so they outlive the devices and SDKs that
    // tests create as locals.
    IdentityTestPeer peer;
    CurlHttpClient http;
    MemorySettingsStore store;
    std::vector<LoginResult> results;
    std::vector<bool> shown;
};

TEST_F(HouseSocialLoginTest, ANewAccountShowsItsCodeOnceThenAnswers) {
    Device device(store);
    // Made after the device, so it is destroyed first, while the scene still exists.
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    EXPECT_FALSE(sdk->IsLoggedIn());

    OpenLogin(*sdk);
    HouseLoginDialog& dialog = Dialog(device);
    EXPECT_TRUE(shown.empty()) << "never inside the call";
    device.Step();
    // False means the game is hidden. The report comes in the frame after the dialog opens, not
    // from the login call.
    EXPECT_EQ(shown, (std::vector<bool>{false})) << "the dialog covers the game";
    EXPECT_TRUE(dialog.nameField().isFocused());
    EXPECT_TRUE(device.scene.input.keysCaptured());
    TypeAndEnter(device, "  Ann  ");
    // The request has started but its answer is handled in a later frame, so the dialog is busy
    // straight after Enter.
    EXPECT_EQ(dialog.mode(), Mode::Busy);
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Code; }));

    const IdentityTestPeer::Account account = peer.Get("Ann");
    EXPECT_EQ(account.name, "Ann") << "sent trimmed";
    // The code reaches the player through this message; the raw result checked below must not
    // carry it.
    EXPECT_NE(dialog.messageText().find("Your code for another device: " + account.code), std::string::npos);
    EXPECT_TRUE(results.empty()) << "the callback waits for OK";
    // The account is kept when the answer arrives, before the player presses OK, so the login
    // state and the callback change at different moments.
    EXPECT_TRUE(sdk->IsLoggedIn()) << "the account is kept even if the game closes on this screen";

    dialog.Submit();  // OK
    // OK closes the dialog, makes the game visible again and calls back, without another frame.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(HouseLoginDialog::Showing(device.scene));
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_TRUE(results[0].error.empty());
    EXPECT_FALSE(results[0].cancelled);
    const auto raw = nlohmann::json::parse(results[0].rawResult);
    EXPECT_EQ(raw.value("userId", ""), account.userId);
    EXPECT_EQ(raw.value("name", ""), "Ann");
    // The raw result is handed to the caller, so it holds the id and name but neither the token
    // nor the code.
    EXPECT_FALSE(raw.contains("accessToken"));
    EXPECT_FALSE(raw.contains("code"));

    const std::optional<AccessToken> token = sdk->CurrentAccessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->userId, account.userId);
    EXPECT_TRUE(peer.Live(token->tokenString));
    // Stored and in-memory tokens must match, as the next start reads the stored one.
    EXPECT_EQ(store.GetString(HouseSocialLogin::KEY_TOKEN), token->tokenString);
    EXPECT_EQ(sdk->CurrentProfile()->pictureUrl, "http://" + peer.host() + "/identity/avatar/" + account.userId + ".png");
    // The release of the keys is checked after two more frames, not at the moment the dialog
    // closes.
    device.Step(2);
    EXPECT_FALSE(device.scene.input.keysCaptured()) << "the keys go back to the game";
    EXPECT_FALSE(device.scene.input.textInputActive());
}

TEST(HouseLoginDialogNames, TheServersRulesArePreChecked) {
    struct Case {
        std::string name;
        const char* message;  // null: accepted
        std::string sent;
    };
    // The length is counted in code points after trimming, from 2 to 20. The emoji with 19 letters
    // is 20 code points in 23 bytes and passes, while "  x  " trims to one and fails. U+0085,
    // U+2029 and DEL count as control characters, and markup is accepted as plain text. The split
    // literals keep the letter b from being read as part of the hex escape before it.
    const std::vector<Case> cases = {
        {"Ann", nullptr, "Ann"},
        {"  Ann Lee  ", nullptr, "Ann Lee"},
        {"\xC3\xA9\xC3\xA9", nullptr, "\xC3\xA9\xC3\xA9"},  // two code points in four bytes
        {std::string(20, 'x'), nullptr, std::string(20, 'x')},
        {"\xF0\x9F\x98\x80" + std::string(19, 'x'), nullptr, "\xF0\x9F\x98\x80" + std::string(19, 'x')},
        {std::string(21, 'x'), HouseLoginDialog::BAD_LENGTH, ""},
        {"x", HouseLoginDialog::BAD_LENGTH, ""},
        {"  x  ", HouseLoginDialog::BAD_LENGTH, ""},
        {"a\tb", HouseLoginDialog::BAD_CONTROL, ""},
        {"a\xC2\x85" "b", HouseLoginDialog::BAD_CONTROL, ""},
        {"a\xE2\x80\xA9" "b", HouseLoginDialog::BAD_CONTROL, ""},
        {"ab\x7F", HouseLoginDialog::BAD_CONTROL, ""},
        {"ab\xFF", HouseLoginDialog::BAD_UTF8, ""},
        {"ab\xC0\xAF", HouseLoginDialog::BAD_UTF8, ""},  // overlong '/'
        {"<b>hi</b>", nullptr, "<b>hi</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with a marker so that an accepted name has to overwrite it. After a refusal only
        // the message is compared.
        std::string sent = "untouched", message;
        const bool ok = HouseLoginDialog::CheckName(c.name, sent, message);
        EXPECT_EQ(ok, c.message == nullptr);
        // An accepted name leaves the message empty, so the dialog can show it as it is.
        EXPECT_EQ(message, c.message ? c.message : "");
        if (ok) EXPECT_EQ(sent, c.sent);
    }
}

// What a register or login answer must hold before the SDK keeps it; a refusal never
// names the token in its reason.
TEST(HouseSocialLoginAnswers, OnlyWellFormedAccountsAreKept) {
    // A well-formed id has 32 characters and a token 64, both in lower case; the bad cases below
    // differ from these in one respect at a time where they can.
    const std::string id(32, 'a'), token(64, 'b');
    const auto answer = [&](nlohmann::json patch) {
        nlohmann::json j = {{"userId", id}, {"name", "Ann"}, {"picture", "http://127.0.0.1:8787/identity/avatar/" + id + ".png"},
                            {"accessToken", token}, {"code", "ABCD-EFGH"}};
        // A JSON merge patch removes a member whose patch value is null, so {"code", nullptr}
        // yields an answer without a code, and an empty object changes nothing.
        j.merge_patch(patch);
        return j.dump();
    };
    struct Case {
        const char* what;
        std::string body;
        // True for a register answer, which must bring a code; a login answer is accepted without
        // one.
        bool wantCode;
        bool kept;
        std::string picture;  // as kept
    };
    const std::string avatar = "http://127.0.0.1:8787/identity/avatar/" + id + ".png";
    // The upper-case token has the right length, and "../../" plus 26 letters makes exactly 32
    // characters, so those two are refused for their characters and not their size. A picture that
    // is not http is milder: the account is kept and just the picture is dropped. The HTML case
    // carries the token in a body that cannot be parsed, to show that the error does not quote the
    // body.
    const std::vector<Case> cases = {
        {"register", answer(nlohmann::json::object()), true, true, avatar},
        {"login without a code", answer({{"code", nullptr}}), false, true, avatar},
        {"register without a code", answer({{"code", nullptr}}), true, false, ""},
        {"code not of the alphabet", answer({{"code", "ABCD-EFG1"}}), true, false, ""},
        {"short token", answer({{"accessToken", "abc"}}), false, false, ""},
        {"upper-case token", answer({{"accessToken", std::string(64, 'B')}}), false, false, ""},
        {"user id with a path", answer({{"userId", "../../" + std::string(26, 'a')}}), false, false, ""},
        {"number as name", answer({{"name", 5}}), false, false, ""},
        {"name with a newline", answer({{"name", "An\nn"}}), false, false, ""},
        {"picture not http", answer({{"picture", "file:///etc/passwd"}}), false, true, ""},
        {"not JSON", "<html>" + token, false, false, ""},
        {"an array", "[1,2]", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HouseSocialLogin::Account account;
        std::string raw, error;
        QuietLog log;
        EXPECT_EQ(HouseSocialLogin::ParseAccount(c.body, c.wantCode, account, raw, error), c.kept) << error;
        // Checked for kept and refused answers alike, since the reason may end up in a log.
        EXPECT_EQ(error.find(token), std::string::npos);
        if (!c.kept) continue;
        EXPECT_EQ(account.accessToken, token);
        EXPECT_EQ(account.picture, c.picture);
        // The raw text is passed on to the game, so both the token and the code must have been
        // taken out.
        EXPECT_EQ(raw.find(token), std::string::npos);
        EXPECT_EQ(raw.find("ABCD-EFGH"), std::string::npos);
    }
}

TEST_F(HouseSocialLoginTest, ErrorsShowInTheCardAndTheDialogStaysForAnotherTry) {
    // Seeded in capitals and asked for later as "taken": the peer treats both spellings as the
    // same name.
    peer.Seed("Taken", "AAAA-BBBB");
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    HouseLoginDialog& dialog = Dialog(device);

    // Refused before sending: the server's rules, checked in the card.
    struct Case {
        const char* name;
        const char* message;
    };
    // Three names that are too short once trimmed: one letter, nothing at all, and one accented
    // letter. The last takes two bytes, so counting bytes would have let it through.
    for (const Case& c : {Case{"A", HouseLoginDialog::BAD_LENGTH}, Case{"   ", HouseLoginDialog::BAD_LENGTH},
                          Case{" \xC3\xA9 ", HouseLoginDialog::BAD_LENGTH}}) {
        SCOPED_TRACE(c.name);
        dialog.nameField().SetText(c.name);
        dialog.Submit();
        EXPECT_EQ(dialog.errorText(), c.message);
        EXPECT_EQ(dialog.mode(), Mode::Register);
    }
    // Neither the refused names nor Init without a stored login may have sent a request.
    EXPECT_TRUE(peer.requests().empty());

    dialog.nameField().SetText("taken");
    dialog.Submit();
    // Submit leaves the register mode while the request runs; coming back to it means the error
    // has arrived and the card can be used again.
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Register; }));
    EXPECT_EQ(dialog.errorText(), "That name is taken.");
    // A server error belongs to the dialog. The caller hears nothing until the player succeeds or
    // cancels.
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(sdk->IsLoggedIn());

    dialog.nameField().SetText("Bob");
    dialog.Submit();
    EXPECT_EQ(dialog.errorText(), "") << "the old message goes with the new try";
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Code; }));
    dialog.Submit();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(sdk->CurrentProfile()->name, "Bob");
}

TEST_F(HouseSocialLoginTest, CancelByButtonOrBackKeyAnswersCancelled) {
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    // Both ways run on the same SDK, so the second round also shows that a cancelled dialog can be
    // opened again.
    for (const bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "button");
        results.clear();
        OpenLogin(*sdk);
        // A half-typed name must be dropped on cancel and not sent.
        device.scene.input.PushText("Half");
        device.Step();
        if (backKey) {
            device.scene.input.PushKeyDown(KeyCode::Escape);
            // The back key is read during a frame, while Cancel on the dialog acts within the
            // call.
            device.Step();
        } else {
            Dialog(device).Cancel();
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].cancelled);
        EXPECT_EQ(results[0].rawResult, "{\"cancelled\":true}");
        EXPECT_FALSE(HouseLoginDialog::Showing(device.scene));
        // The list grows over both rounds, so just the last report is looked at: the game is
        // visible again.
        EXPECT_EQ(shown.back(), true);
    }
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_FALSE(sdk->IsLoggedIn());
}

TEST_F(HouseSocialLoginTest, ASecondDeviceLogsInWithNameAndCode) {
    // The peer returns the token of the device that made the account, kept here to check that the
    // new login leaves it valid.
    const std::string firstDevice = peer.Seed("Cara", "ABCD-EFGH");
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    HouseLoginDialog& dialog = Dialog(device);
    dialog.SwitchMode();
    EXPECT_EQ(dialog.mode(), Mode::Login);

    // Lower case on purpose: the account was seeded as "Cara" and the login further down still
    // finds it.
    dialog.nameField().SetText("cara");
    dialog.Submit();
    EXPECT_EQ(dialog.errorText(), HouseLoginDialog::NO_CODE) << "no request without a code";

    dialog.codeField().SetText("ABCD-XXXX");
    dialog.Submit();
    // Back in login mode and not in register mode: a failed try keeps the player on the form they
    // used.
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Login; }));
    EXPECT_EQ(dialog.errorText(), "Unknown name or wrong code.");

    // Typed as the player reads it: lower case, a space for the dash (Tab moves on).
    dialog.codeField().SetText("");
    dialog.nameField().Focus();
    device.scene.input.PushEditKey(EditKey::Tab);
    device.Step();
    EXPECT_TRUE(dialog.codeField().isFocused());
    TypeAndEnter(device, "abcd efgh");
    ASSERT_TRUE(device.StepUntil([&] { return !results.empty(); }));
    EXPECT_FALSE(HouseLoginDialog::Showing(device.scene)) << "no code screen after a login";
    EXPECT_FALSE(results[0].cancelled);
    EXPECT_TRUE(results[0].error.empty());
    EXPECT_EQ(nlohmann::json::parse(results[0].rawResult).value("name", ""), "Cara");
    EXPECT_EQ(sdk->CurrentAccessToken()->userId, peer.Get("Cara").userId);
    EXPECT_NE(sdk->CurrentAccessToken()->tokenString, firstDevice) << "one token per device";
    EXPECT_TRUE(peer.Live(firstDevice));
    // The code is sent just as typed, in lower case and with the space; matching it to ABCD-EFGH
    // is left to the server.
    EXPECT_EQ(peer.requests().back().fields.at("code"), "abcd efgh");
}

TEST_F(HouseSocialLoginTest, NoServerShowsCannotReachAndAllowsCancel) {
    Device device(store);
    auto sdk = MakeSdk("127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()));
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    HouseLoginDialog& dialog = Dialog(device);
    dialog.nameField().SetText("Dan");
    dialog.Submit();
    // The failed request puts the dialog back in the mode it was sent from, with the name still in
    // the field, so Submit below can simply try again.
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Register; }));
    EXPECT_EQ(dialog.errorText(), "Cannot reach the server.");
    EXPECT_TRUE(results.empty());
    dialog.Submit();  // tries again
    ASSERT_TRUE(device.StepUntil([&] { return dialog.mode() == Mode::Register; }));
    dialog.Cancel();
    // Two failed tries and a cancel give the caller a single answer.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].cancelled);
}

TEST_F(HouseSocialLoginTest, ALoginAskedWhileTheDialogIsUpFailsAndLeavesItAlone) {
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    // The second call opens no new dialog. It gets an error in the next frame, while the first
    // call is still waiting for the player.
    OpenLogin(*sdk);
    EXPECT_TRUE(results.empty()) << "never inside the call";
    device.Step();
    // The second call is answered first, so results[0] is its error and results[1] below is the
    // first call's cancel.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_TRUE(HouseLoginDialog::Showing(device.scene));
    Dialog(device).Cancel();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].cancelled);
}

TEST_F(HouseSocialLoginTest, AnSdkThatGoesTakesItsDialogAndItsAnswersWithIt) {
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    Dialog(device).nameField().SetText("Gus");
    Dialog(device).Submit();  // the answer is on its way
    // Destroying the SDK closes its dialog at once and drops the pending callback without calling
    // it.
    sdk.reset();
    EXPECT_FALSE(HouseLoginDialog::Showing(device.scene));
    // Thirty frames, half a second of scene time, in which a late answer must not reach the
    // destroyed SDK or the closed dialog.
    device.Step(30);  // the answer arrives with nobody to hear it
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(device.scene.input.keysCaptured());
    EXPECT_FALSE(device.scene.input.textInputActive());
}

TEST_F(HouseSocialLoginTest, TheStoredLoginIsConfirmedForgottenOn401AndKeptOffline) {
    // Copied out of the first block, because the SDK that holds the token is gone when the block
    // ends.
    std::string token;
    {
        Device first(store);
        auto sdk = MakeSdk(peer.host());
        InitAndWait(*sdk, first);
        RegisterAnn(*sdk, first);
        token = sdk->CurrentAccessToken()->tokenString;
    }
    {
        // The next start: a new SDK, a new scene, the same store.
        Device next(store);
        auto sdk = MakeSdk(peer.host());
        // A stored login alone does not count as initialised; that waits for Init to complete.
        EXPECT_FALSE(sdk->IsInitialized());
        InitAndWait(*sdk, next);
        EXPECT_TRUE(sdk->IsInitialized());
        EXPECT_TRUE(sdk->IsLoggedIn());
        EXPECT_EQ(sdk->CurrentAccessToken()->tokenString, token);
        EXPECT_EQ(sdk->CurrentProfile()->name, "Ann");
        // The last request shows that the stored token was put to the server and not just read
        // back from the store.
        EXPECT_EQ(peer.paths().back(), "/identity/me");
    }
    {
        Device offline(store);
        auto sdk = MakeSdk("127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()));
        QuietLog log;
        InitAndWait(*sdk, offline);
        // An unreachable server says nothing about the token, so the login is kept. Only a clear
        // refusal, as in the next block, removes it.
        EXPECT_TRUE(sdk->IsLoggedIn()) << "an offline start stays logged in";
        EXPECT_TRUE(store.HasKey(HouseSocialLogin::KEY_TOKEN));
    }
    // From here the peer no longer accepts the stored token, though the store still holds it.
    peer.RevokeAll();
    {
        Device revoked(store);
        auto sdk = MakeSdk(peer.host());
        QuietLog log;
        InitAndWait(*sdk, revoked);
        EXPECT_FALSE(sdk->IsLoggedIn());
        EXPECT_FALSE(sdk->CurrentAccessToken());
        // The four keys must go together; one left behind would give the next start half a login.
        for (const char* key : {HouseSocialLogin::KEY_USER_ID, HouseSocialLogin::KEY_TOKEN, HouseSocialLogin::KEY_NAME,
                                HouseSocialLogin::KEY_PICTURE}) {
            EXPECT_FALSE(store.HasKey(key)) << key;
        }
    }
}

TEST_F(HouseSocialLoginTest, ADamagedStoredLoginIsForgotten) {
    // An id with a path in it and a token that is too short, both of which ParseAccount would
    // refuse as well.
    store.SetString(HouseSocialLogin::KEY_USER_ID, "../../etc");
    store.SetString(HouseSocialLogin::KEY_TOKEN, "short");
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    QuietLog log;
    InitAndWait(*sdk, device);
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_FALSE(store.HasKey(HouseSocialLogin::KEY_TOKEN));
    // The stored values are checked before use, so a damaged login is dropped without a request.
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(HouseSocialLoginTest, LogoutForgetsAtOnceAndRevokesOnlyThisDevice) {
    const std::string otherDevice = peer.Seed("Eve", "EEEE-EEEE");
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    OpenLogin(*sdk);
    // The dialog exists as soon as OpenLogin returns, so it can be filled in without a frame in
    // between.
    Dialog(device).SwitchMode();
    Dialog(device).nameField().SetText("Eve");
    Dialog(device).codeField().SetText("EEEE-EEEE");
    Dialog(device).Submit();
    // Waits for the login and the callback together, so the logout below starts with nothing
    // pending.
    ASSERT_TRUE(device.StepUntil([&] { return sdk->IsLoggedIn() && !results.empty(); }));
    // Copied now, because LogOut empties the current token and the peer is asked about it
    // afterwards.
    const std::string token = sdk->CurrentAccessToken()->tokenString;

    sdk->LogOut();
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_FALSE(sdk->CurrentAccessToken());
    EXPECT_FALSE(sdk->CurrentProfile());
    EXPECT_FALSE(store.HasKey(HouseSocialLogin::KEY_TOKEN));
    // Forgetting is immediate, but the revocation is a request to the server and needs frames and
    // time to finish.
    ASSERT_TRUE(device.StepUntil([&] { return !peer.Live(token); }));
    EXPECT_TRUE(peer.Live(otherDevice));
    for (const auto& r : peer.requests()) {
        // A request that carries a token must have no query in its path. For a request without one
        // the expression is npos on both sides and passes.
        EXPECT_EQ(r.fields.count("token") ? r.path.find('?') : std::string::npos, std::string::npos)
            << "the token travels in the body";
    }
}

TEST_F(HouseSocialLoginTest, TheAccountPanelIssuesANewCode) {
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    sdk->ShowAccount();
    // With nobody logged in ShowAccount opens no panel, even before Init.
    EXPECT_FALSE(HouseAccountPanel::Showing(device.scene)) << "nothing while logged out";
    InitAndWait(*sdk, device);
    RegisterAnn(*sdk, device);
    const std::string firstCode = peer.Get("Ann").code;
    // Registering has already reported hidden and visible, so the list is emptied to see just the
    // panel's reports.
    shown.clear();

    sdk->ShowAccount();
    HouseAccountPanel* panel = HouseAccountPanel::Showing(device.scene);
    ASSERT_NE(panel, nullptr);
    device.Step();
    // As with the dialog, the hidden report comes in the next frame.
    EXPECT_EQ(shown, (std::vector<bool>{false}));
    EXPECT_EQ(panel->nameText(), "Ann");
    panel->RequestCode();
    // Busy from within the call, so waiting for it to end cannot finish before the request has
    // started.
    EXPECT_TRUE(panel->busy());
    ASSERT_TRUE(device.StepUntil([&] { return !panel->busy(); }));
    const std::string newCode = peer.Get("Ann").code;
    // The account now has a different code, and the panel must show the new one.
    EXPECT_NE(newCode, firstCode);
    EXPECT_NE(panel->messageText().find("Your code for another device: " + newCode), std::string::npos);

    device.scene.input.PushKeyDown(KeyCode::Escape);
    device.Step();
    EXPECT_FALSE(HouseAccountPanel::Showing(device.scene));
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(HouseSocialLoginTest, NoTokenOrCodeIsLoggedOrLeftOnScreen) {
    peer.Seed("Finn", "FFFF-GGGG");
    QuietLog log;
    // The switch is global to the program, so its value is kept and put back for later tests.
    const bool wasEnabled = Log::IsEnabled();
    // Logging has to be on, or there would be no lines to search.
    Log::SetEnabled(true);
    Device device(store);
    auto sdk = MakeSdk(peer.host());
    InitAndWait(*sdk, device);
    RegisterAnn(*sdk, device);
    sdk->ShowAccount();
    HouseAccountPanel::Showing(device.scene)->RequestCode();
    ASSERT_TRUE(device.StepUntil([&] { return !HouseAccountPanel::Showing(device.scene)->busy(); }));
    HouseAccountPanel::Showing(device.scene)->CloseByPlayer();
    // Closing takes effect at once, without a frame.
    EXPECT_EQ(HouseAccountPanel::Showing(device.scene), nullptr);
    sdk->LogOut();
    // A second device, with a wrong code and then the right one, then a fresh start.
    results.clear();
    OpenLogin(*sdk);
    Dialog(device).SwitchMode();
    Dialog(device).nameField().SetText("Finn");
    Dialog(device).codeField().SetText("FFFF-0000");
    Dialog(device).Submit();
    // Wait for the wrong code to be refused before correcting it; the dialog is busy until then.
    ASSERT_TRUE(device.StepUntil([&] { return Dialog(device).mode() == Mode::Login; }));
    Dialog(device).codeField().SetText("FFFF-GGGG");
    Dialog(device).Submit();
    ASSERT_TRUE(device.StepUntil([&] { return !results.empty(); }));
    // Init on the same SDK goes through the stored login again, so its log lines are searched too.
    InitAndWait(*sdk, device);
    sdk->LogOut();
    device.Step(5);

    // Put back before the checks that follow, since a fatal one ends the test early.
    Log::SetEnabled(wasEnabled);
    // With no lines, or with too few secrets below, the search would pass without having looked at
    // anything.
    ASSERT_FALSE(log.lines.empty());
    const std::vector<std::string> secrets = peer.secrets();
    ASSERT_GE(secrets.size(), 5u);
    for (const std::string& secret : secrets) {
        // Each secret the peer knows is searched for in each line, so one leak anywhere in the run
        // is found.
        for (const std::string& line : log.lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(results[0].rawResult.find(secret), std::string::npos);
    }
    // The login dialog's code screen does not keep the code once closed.
    HouseLoginDialog::Callbacks none;
    // Opened with empty callbacks, as just the starting text matters here: it must be blank and
    // not the message of the dialog that showed Ann's code.
    HouseLoginDialog& dialog = HouseLoginDialog::Open(device.scene, none);
    EXPECT_EQ(dialog.messageText(), "");
    dialog.Close();
}

}  // namespace
