// Sends the app-level statistics events: "app_open", and "new_install" once per
// installation, when first active; "use_time" when the app is about to quit. A scene
// component with no settings; it talks to StatisticsManager and the scene's settings store.
#pragma once

#include <ctime>
#include <string>

#include "platform/Component.h"

class InitStatistic : public Component {
public:
    // Settings-store keys: int, 1 once "new_install" was sent; text, the local date and
    // time of the latest start in DATE_FORMAT ("2024-05-01 13:45:10 +0200").
    static constexpr const char* KEY_APP_NEW_INSTALL = "key_app_new_install";
    static constexpr const char* KEY_APP_START_DATE = "key_app_start_date";
    static constexpr const char* DATE_FORMAT = "%Y-%m-%d %H:%M:%S %z";

    void Start() override;
    // "use_time" carries ex1, the whole seconds since this run's start, when the stored
    // start date is the one this run wrote; an older one (quit before the first frame)
    // is sent without it.
    void OnApplicationQuit() override;

    static std::string FormatLocalDateTime(std::time_t when);
    // Seconds from a DATE_FORMAT text to now, at least 0; false for any other text.
    static bool SecondsSince(const std::string& dateText, std::time_t now, long long& seconds);

private:
    std::string _startDate;  // what this run stored, empty before Start
};
