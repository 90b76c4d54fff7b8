// Event type and actions of the app-level statistics events (start, first install, quit),
// sent by InitStatistic through StatisticsManager::Send. The texts are the server's keys.
#pragma once

struct AppEnv {
    AppEnv() = delete;

    static constexpr const char* TYPE = "app_env";

    static constexpr const char* ACTION_APP_OPEN = "app_open";
    static constexpr const char* ACTION_NEW_INSTALL = "new_install";
    static constexpr const char* ACTION_USE_TIME = "use_time";
};
