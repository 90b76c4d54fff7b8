/*
 * Frames a run with statistics events: Start reports the opening and stores its time as text, and
 * OnApplicationQuit reads that text back to report the run's length. The copy in _startDate shows
 * whether the stored text belongs to this run.
 */
#include "online/InitStatistic.h"

#include <ctime>

#include "online/AppEnv.h"
#include "online/StatisticsManager.h"
#include "platform/Scene.h"

void InitStatistic::Start() {
    StatisticsManager& statistics = StatisticsManager::Instance();
    statistics.Send(AppEnv::TYPE, AppEnv::ACTION_APP_OPEN);

    ISettingsStore& settings = scene().settings();
    _startDate = FormatLocalDateTime(std::time(nullptr));
    settings.SetString(KEY_APP_START_DATE, _startDate);

    if (settings.GetInt(KEY_APP_NEW_INSTALL, 0) == 0) {
        statistics.Send(AppEnv::TYPE, AppEnv::ACTION_NEW_INSTALL);
        settings.SetInt(KEY_APP_NEW_INSTALL, 1);
    }
}

void InitStatistic::OnApplicationQuit() {
    const std::string stored = scene().settings().GetString(KEY_APP_START_DATE);
    if (stored.empty()) return;

    long long seconds = 0;
    if (!_startDate.empty() && stored == _startDate && SecondsSince(stored, std::time(nullptr), seconds)) {
        StatisticsManager::Instance().Send(AppEnv::TYPE, AppEnv::ACTION_USE_TIME, {std::to_string(seconds)});
    } else {
        StatisticsManager::Instance().Send(AppEnv::TYPE, AppEnv::ACTION_USE_TIME);
    }
}

std::string InitStatistic::FormatLocalDateTime(std::time_t when) {
    std::tm local{};
    // A failed conversion gives an empty text, for which OnApplicationQuit sends nothing.
    if (!::localtime_r(&when, &local)) return {};
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, DATE_FORMAT, &local);
    return std::string(buffer, n);
}

bool InitStatistic::SecondsSince(const std::string& dateText, std::time_t now, long long& seconds) {
    std::tm parsed{};
    const char* end = ::strptime(dateText.c_str(), DATE_FORMAT, &parsed);
    if (!end || *end != '\0') return false;
    // The offset in the text makes the instant exact whatever the zone or daylight rule now.
    const long offset = parsed.tm_gmtoff;
    parsed.tm_isdst = 0;
    // timegm reads the fields as UTC, so the offset is taken off: 13:45:10 +0200 has offset 7200
    // and becomes 11:45:10 UTC, and a now of 11:46:40 UTC gives 90. The offset is copied
    // beforehand because timegm may rewrite the struct.
    const std::time_t startUtc = ::timegm(&parsed) - offset;
    const long long elapsed = static_cast<long long>(now) - static_cast<long long>(startUtc);
    // A clock set back during the run counts as 0.
    seconds = elapsed > 0 ? elapsed : 0;
    return true;
}
