#include "online/StatisticsManager.h"

#include <cstdio>
#include <memory>

#include "flow/GameConfig.h"
#include "online/AdEnv.h"
#include "online/AppEnv.h"
#include "online/MainFuncEnv.h"
#include "online/AppInfoUtil.h"
#include "online/DeviceInfoUtil.h"
#include "online/HttpServer.h"
#include "online/NetworkManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UrlEscape.h"

Ref<StatisticsManager> StatisticsManager::_instance;

namespace {

// A starting reserve, not a limit: a longer URL makes the string grow.
constexpr std::size_t URL_CAPACITY = 512;

// Only the value is escaped. The key is added as it stands, with its separator and equals sign, so
// it must already be fit for a URL.
void AppendParam(std::string& url, const char* key, std::string_view value) {
    url += key;
    AppendUrlEscaped(url, value);
}

// The URL up to and without the extras.
void BeginUrl(std::string& url, std::string_view type, std::string_view action) {
    // Clearing keeps the string's storage, which is what lets _url be refilled without allocating
    // again.
    url.clear();
    HttpServer::AppendServerUri(url);
    // This parameter must stay first, because it opens the query with "?"; the later ones and the
    // extras join on with "&".
    AppendParam(url, "?mid=", DeviceInfoUtil::GetDeviceId());
    AppendParam(url, "&type=", type);
    AppendParam(url, "&action=", action);
    AppendParam(url, "&appver=", AppInfoUtil::GetAppVersionCode());
    AppendParam(url, "&brand=", DeviceInfoUtil::GetDeviceBrand());
    AppendParam(url, "&model=", DeviceInfoUtil::GetDeviceModel());
    AppendParam(url, "&channel=", GameConfig::THIS ? std::string_view(GameConfig::THIS->flavor) : std::string_view());
    AppendParam(url, "&os=", DeviceInfoUtil::GetOsVersion());
    AppendParam(url, "&user_country=", DeviceInfoUtil::GetCountry());
}

void AppendExtra(std::string& url, std::size_t number, std::string_view value) {
    // Room enough for any number: "&ex", up to 20 digits of a 64-bit size, "=" and the terminator
    // take 25 bytes.
    char key[32];
    std::snprintf(key, sizeof key, "&ex%zu=", number);
    url += key;
    AppendUrlEscaped(url, value);
}

// The answer's log line names the action; the callback keeps only a pointer, small
// enough for std::function's inline room. Actions are the holders' constants; one the
// list does not know is kept here once.
const char* StoredAction(std::string_view action) {
    static const char* const KNOWN[] = {
        AppEnv::ACTION_APP_OPEN, AppEnv::ACTION_NEW_INSTALL, AppEnv::ACTION_USE_TIME,
        MainFuncEnv::ACTION_GAME_START, MainFuncEnv::ACTION_GAME_RESTART, MainFuncEnv::ACTION_DEATH_HIT,
        MainFuncEnv::ACTION_DEATH_QUIT, MainFuncEnv::ACTION_CLICK_RATEUS, MainFuncEnv::ACTION_CLICK_LEADERBOARD,
        MainFuncEnv::ACTION_CLICK_VIRBRATE, MainFuncEnv::ACTION_CLICK_SOUND, MainFuncEnv::ACTION_CLICK_SKIN_SHOP,
        MainFuncEnv::ACTION_CLICK_SWITCH_BALL, MainFuncEnv::ACTION_CLICK_FB_LOGIN,
        MainFuncEnv::ACTION_FB_LOGIN_SUCCESS, MainFuncEnv::ACTION_FB_LOGOUT, MainFuncEnv::ACTION_FB_DIALOG_SHOW,
        MainFuncEnv::ACTION_FB_DIALOG_LOGIN_CLICK, MainFuncEnv::ACTION_FB_DIALOG_QUIT,
        AdEnv::ACTION_CLICK_REWARD_SKIP, AdEnv::ACTION_REWARD_SHOW, AdEnv::ACTION_REWARD_CLICK,
        AdEnv::ACTION_REWARD_SKIP, AdEnv::ACTION_INTERSTITIAL_SHOW, AdEnv::ACTION_INTERSTITIAL_CLICK,
        AdEnv::ACTION_BANNER_SHOW, AdEnv::ACTION_BANNER_CLICK,
    };
    // Compares the text, not the pointers, and returns the constant itself, so the result does not
    // depend on the storage behind the caller's view.
    for (const char* known : KNOWN) {
        if (action == known) return known;
    }
    // Each string has its own allocation, so a pointer handed out earlier stays valid when the
    // vector grows. Entries are never removed: each distinct unlisted action adds one for good, so
    // varying data belongs in the extras, not in the action.
    static std::vector<std::unique_ptr<std::string>> others;
    for (const auto& other : others) {
        if (action == *other) return other->c_str();
    }
    others.push_back(std::make_unique<std::string>(action));
    return others.back()->c_str();
}

}  // namespace

StatisticsManager::StatisticsManager() { _url.reserve(URL_CAPACITY); }

StatisticsManager& StatisticsManager::Instance() {
    if (StatisticsManager* live = _instance.Get()) return *live;
    Scene* scene = Scene::Current();
    if (!scene) {
        // Statistics are never worth stopping the game for.
        static StatisticsManager standIn;
        standIn._standIn = true;
        return standIn;
    }
    GameObject& host = scene->CreateGameObject(OBJECT_NAME);
    StatisticsManager& manager = host.AddComponent<StatisticsManager>();
    _instance = &manager;
    return manager;
}

std::string StatisticsManager::AppendParamToUrl(std::string_view type, std::string_view action,
                                                 const std::vector<std::string>& ext) {
    std::string url;
    url.reserve(URL_CAPACITY);
    BeginUrl(url, type, action);
    // Extras are numbered from 1: the values "3" and "win" become "&ex1=3&ex2=win".
    for (std::size_t i = 0; i < ext.size(); ++i) AppendExtra(url, i + 1, ext[i]);
    return url;
}

void StatisticsManager::Send(std::string_view type, std::string_view action,
                             std::initializer_list<std::string_view> ext) {
    BeginUrl(_url, type, action);
    std::size_t number = 0;
    for (std::string_view value : ext) AppendExtra(_url, ++number, value);
    SendUrl(action);
}

void StatisticsManager::Send(std::string_view type, std::string_view action, const std::vector<std::string>& ext) {
    BeginUrl(_url, type, action);
    for (std::size_t i = 0; i < ext.size(); ++i) AppendExtra(_url, i + 1, ext[i]);
    SendUrl(action);
}

void StatisticsManager::SendUrl(std::string_view action) {
    if (_standIn) {
        Log::Info("StatisticsManager: no scene, dropped %s", _url.c_str());
        return;
    }
    Log::Info("StatisticsManager Send: %s", _url.c_str());
    // The answer arrives in a later frame, when the text behind action may be gone, so the
    // callback gets a pointer to lasting text instead of the view.
    const char* name = StoredAction(action);
    NetworkManager::Instance().Get(_url, [name](bool success, const std::string& text) {
        Log::Info("StatisticsManager %s %s: %s", name, success ? "sent" : "failed", text.c_str());
    });
}
