#include "online/StatisticsManager.h"

#include "flow/GameConfig.h"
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

void AppendParam(std::string& url, const char* key, const std::string& value) {
    url += key;
    url += UrlEscape(value);
}

}  // namespace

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

std::string StatisticsManager::AppendParamToUrl(const std::string& type, const std::string& action,
                                                 const std::vector<std::string>& ext) {
    std::string url = HttpServer::SERVER_URI();
    url.reserve(url.size() + 256);
    AppendParam(url, "?mid=", DeviceInfoUtil::GetDeviceId());
    AppendParam(url, "&type=", type);
    AppendParam(url, "&action=", action);
    AppendParam(url, "&appver=", AppInfoUtil::GetAppVersionCode());
    AppendParam(url, "&brand=", DeviceInfoUtil::GetDeviceBrand());
    AppendParam(url, "&model=", DeviceInfoUtil::GetDeviceModel());
    AppendParam(url, "&channel=", GameConfig::THIS ? GameConfig::THIS->flavor : std::string());
    AppendParam(url, "&os=", DeviceInfoUtil::GetOsVersion());
    AppendParam(url, "&user_country=", DeviceInfoUtil::GetCountry());
    for (std::size_t i = 0; i < ext.size(); ++i) {
        url += "&ex";
        url += std::to_string(i + 1);
        url += '=';
        url += UrlEscape(ext[i]);
    }
    return url;
}

void StatisticsManager::Send(const std::string& type, const std::string& action, const std::vector<std::string>& ext) {
    const std::string url = AppendParamToUrl(type, action, ext);
    if (_standIn) {
        Log::Info("StatisticsManager: no scene, dropped %s", url.c_str());
        return;
    }
    Log::Info("StatisticsManager Send: %s", url.c_str());
    NetworkManager::Instance().Get(url, [action](bool success, const std::string& text) {
        Log::Info("StatisticsManager %s %s: %s", action.c_str(), success ? "sent" : "failed", text.c_str());
    });
}
