// Sends the game's usage statistics: each event (type, action, extra values) becomes one
// HTTP GET of the statistics server, its query carrying the device and build facts, sent
// through NetworkManager. Process-wide: senders reach it through Instance(). Fire and
// forget: no queue, no retry; the server's answer is only logged.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

class StatisticsManager : public Component {
public:
    static constexpr const char* OBJECT_NAME = "StatisticsManager";

    // The manager on the object "StatisticsManager" of Scene::Current(), made on first
    // use and again once that object has been destroyed. With no scene at all, a stand-in
    // that logs and drops every event.
    static StatisticsManager& Instance();

    // Builds the event's URL, logs it and sends it; returns at once. ext goes out as ex1,
    // ex2, ... in list order and may be empty. Events are sent in play, so the URL is
    // built in a buffer kept from one event to the next.
    void Send(std::string_view type, std::string_view action, std::initializer_list<std::string_view> ext = {});
    void Send(std::string_view type, std::string_view action, const std::vector<std::string>& ext);

    // HttpServer::SERVER_URI with the query "?mid=&type=&action=&appver=&brand=&model=
    // &channel=&os=&user_country=" and then "&exN=" per extra value, every value passed
    // through UrlEscape. The channel is GameConfig::THIS->flavor, empty without one.
    static std::string AppendParamToUrl(std::string_view type, std::string_view action,
                                        const std::vector<std::string>& ext);

    StatisticsManager();

private:
    void SendUrl(std::string_view action);

    static Ref<StatisticsManager> _instance;
    bool _standIn = false;  // not on a scene object: nothing to send through
    std::string _url;       // the event being sent; its storage stays for the next
};
