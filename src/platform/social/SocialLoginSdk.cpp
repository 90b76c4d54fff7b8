/*
 * Keeps the pointer to the login SDK in use and supplies a fallback while none is set. SetDefault
 * swaps the pointer and Default reads it on each call, so a reference fetched earlier still names
 * the previous SDK. The fallback queues its answers on the current scene's dispatcher instead of
 * calling back directly.
 */
#include "platform/social/SocialLoginSdk.h"

#include <utility>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

// No login service: never logged in, every login an error. Answers a frame later, as a
// real SDK would, so callers see the same order of events either way.
class UnavailableSocialLogin final : public ISocialLoginSdk {
public:
    void Init(InitCallback onInitComplete, HideUnityCallback) override {
        _initialized = true;
        Later([cb = std::move(onInitComplete)] {
            if (cb) cb();
        });
    }
    bool IsInitialized() const override { return _initialized; }
    bool IsLoggedIn() const override { return false; }
    void LogInWithReadPermissions(const std::vector<std::string>&, LoginCallback callback) override {
        Later([cb = std::move(callback)] {
            LoginResult result;
            // cancelled stays false, so a handler can tell this failure from a dialog the player
            // closed.
            result.error = "no login service in this build";
            if (cb) cb(result);
        });
    }
    void LogOut() override {}
    std::optional<AccessToken> CurrentAccessToken() const override { return std::nullopt; }
    std::optional<SocialProfile> CurrentProfile() const override { return std::nullopt; }
    void ShowAccount() override {}

private:
    static void Later(MainThreadDispatcher::Action action) {
        if (Scene* scene = Scene::Current()) {
            scene->dispatcher.Post(std::move(action));
        } else {
            Log::Error("SocialLogin: no scene; the answer is dropped");
        }
    }
    bool _initialized = false;
};

ISocialLoginSdk* g_sdk = nullptr;

}  // namespace

ISocialLoginSdk& SocialLoginSdk::Default() {
    if (g_sdk) return *g_sdk;
    static UnavailableSocialLogin unavailable;
    return unavailable;
}

// The pointer is only borrowed: set null before destroying the SDK, or Default would return a
// dangling reference.
void SocialLoginSdk::SetDefault(ISocialLoginSdk* sdk) { g_sdk = sdk; }
