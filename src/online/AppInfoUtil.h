// Build facts for the statistics events: the build number sent as "appver". Read by
// StatisticsManager when it builds an event's URL.
#pragma once

#include <string>

class AppInfoUtil {
public:
    AppInfoUtil() = delete;

    // The build number (compile definition PELMORA_BUILD_NUMBER) as decimal text; empty
    // when the build gave none or gave something that is not a whole number. Cached in
    // mAppVersionCode for the run; an empty cache is filled again on the next call.
    static const std::string& GetAppVersionCode();

    // Tests only: forget the cached value.
    static void ClearCache();

private:
    static std::string mAppVersionCode;
};
