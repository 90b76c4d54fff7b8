// Device facts for the statistics events and the leaderboard upload: country, OS
// release, brand, model and a device identifier. StatisticsManager reads them for every
// event's URL; the leaderboard sends GetDisplayCountry. On this desktop build they come
// from the locale environment, /etc/os-release, DMI and the data folder; tests point
// DeviceFactSources at fixed inputs. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the desktop facts are read from. The defaults are the real system.
struct DeviceFactSources {
    // An environment variable's value, empty when unset. Null means the process
    // environment.
    std::function<std::string(const char* name)> getEnv;
    // The first of these that can be opened is the one read (os-release's own rule).
    std::vector<std::string> osReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};
    std::string vendorFile = "/sys/class/dmi/id/sys_vendor";
    std::string productFile = "/sys/class/dmi/id/product_name";
    std::string machineIdFile = "/etc/machine-id";
    // Folder that keeps the per-installation salt of the device id; empty means
    // DataFolder::Path().
    std::string dataFolder;
};

class DeviceInfoUtil {
public:
    DeviceInfoUtil() = delete;

    static constexpr const char* UNKNOWN = "unknown";
    // In the data folder: random bytes (hex) that make the device id this installation's.
    static constexpr const char* SALT_FILE_NAME = "device_id_salt";

    // The locale's territory code, upper-cased ("US"); when the locale has none (C,
    // POSIX, "de") the English name of its language, upper-cased ("ENGLISH"); empty when
    // no locale is set. The locale is the first non-empty of LC_ALL, LC_MESSAGES, LANG.
    // Shares the cache mCountry with GetDisplayCountry: whichever runs first in a run
    // fixes what both return until the cache is cleared.
    // The cached facts are returned by reference, valid until the caches are cleared.
    static const std::string& GetCountry();
    // The territory's English name, upper-cased ("UNITED STATES"), or its code when the
    // built-in table does not know it; otherwise as GetCountry.
    static const std::string& GetDisplayCountry();
    // VERSION_ID of os-release (the distribution's release, "12"); "unknown" when absent.
    static const std::string& GetOsVersion();
    // DMI sys_vendor and product_name, trimmed; "unknown" when unreadable or blank.
    static const std::string& GetDeviceBrand();
    static const std::string& GetDeviceModel();
    // 32 lower-case hex digits, stable for this installation (same data folder), new
    // after a reinstall; a keyed hash of the machine id, which cannot be read back from
    // it. Worked out on the first call and then held, like the other facts, so that an
    // event sent in play reads no file; the data folder is fixed before anything opens
    // files. When no salt can be kept, an id for this run only (logged once).
    static const std::string& GetDeviceId();

    // What a locale name ("en_US.UTF-8", "C", "de_DE@euro") gives; both empty for an
    // empty or malformed name. Exposed for tests.
    struct LocaleCountry {
        std::string country;
        std::string displayCountry;
    };
    static LocaleCountry ParseLocale(std::string_view locale);

    // Tests: replace or restore the sources; both clear the caches.
    static void SetSources(DeviceFactSources sources);
    static void ResetSources();
    static void ClearCaches();

private:
    static std::string mCountry;
    static std::string mOsVersion;
    static std::string mDeviceBrand;
    static std::string mDeviceModel;
    static std::string mDeviceId;
};
