#include <gtest/gtest.h>

#include <map>
#include <string>

#include "online/DeviceInfoUtil.h"
#include "platform/Log.h"
#include "support/AllocationCounter.h"
#include "support/TempDir.h"

namespace {

// Every source points into a temp folder, the environment is a map.
class DeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        sources.getEnv = [this](const char* name) {
            auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        };
        sources.osReleaseFiles = {dir.File("etc-os-release"), dir.File("lib-os-release")};
        sources.vendorFile = dir.File("sys_vendor");
        sources.productFile = dir.File("product_name");
        sources.machineIdFile = dir.Write("machine-id", MACHINE_ID + std::string("\n"));
        sources.dataFolder = dir.File("data");
        Apply();
    }
    void TearDown() override {
        DeviceInfoUtil::ResetSources();
        Log::SetSink(nullptr);
    }
    void Apply() { DeviceInfoUtil::SetSources(sources); }

    static constexpr const char* MACHINE_ID = "0123456789abcdef0123456789abcdef";
    TempDir dir;
    std::map<std::string, std::string> env;
    DeviceFactSources sources;
};

TEST(DeviceInfoLocaleTest, LocaleNamesGiveCountryAndDisplayName) {
    struct Case {
        const char* locale;
        const char* country;
        const char* display;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "US", "UNITED STATES"},
        {"de_DE@euro", "DE", "GERMANY"},
        {"pt_BR", "BR", "BRAZIL"},
        {"en_gb.utf8", "GB", "UNITED KINGDOM"},
        {"sr_RS.UTF-8@latin", "RS", "RS"},  // not in the table: the code
        {"es_419", "419", "419"},
        {"fr-CA", "CA", "CANADA"},
        // No territory: the language's English name, for both.
        {"C", "ENGLISH", "ENGLISH"},
        {"C.UTF-8", "ENGLISH", "ENGLISH"},
        {"POSIX", "ENGLISH", "ENGLISH"},
        {"de", "GERMAN", "GERMAN"},
        {"ja.eucJP", "JAPANESE", "JAPANESE"},
        {"tlh", "TLH", "TLH"},
        // Nothing usable.
        {"", "", ""},
        {"x", "", ""},
        {"12_US", "", ""},
        {"/usr/share/locale", "", ""},
    };
    for (const Case& c : cases) {
        const auto got = DeviceInfoUtil::ParseLocale(c.locale);
        EXPECT_EQ(got.country, c.country) << c.locale;
        EXPECT_EQ(got.displayCountry, c.display) << c.locale;
    }
}

TEST_F(DeviceInfoTest, LocaleComesFromTheFirstSetOfLcAllLcMessagesLang) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* country;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "de_DE", "en_US", "FR"},
        {"", "de_DE", "en_US", "DE"},
        {"", "", "en_US", "US"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        env = {{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}, {"LC_CTYPE", "it_IT"}};
        DeviceInfoUtil::ClearCaches();
        EXPECT_EQ(DeviceInfoUtil::GetCountry(), c.country) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

TEST_F(DeviceInfoTest, BothCountryOperationsShareOneCache) {
    env = {{"LANG", "en_US.UTF-8"}};
    Apply();
    // The leaderboard asking first fixes the display name for the statistics too.
    EXPECT_EQ(DeviceInfoUtil::GetDisplayCountry(), "UNITED STATES");
    EXPECT_EQ(DeviceInfoUtil::GetCountry(), "UNITED STATES");

    DeviceInfoUtil::ClearCaches();
    EXPECT_EQ(DeviceInfoUtil::GetCountry(), "US");
    EXPECT_EQ(DeviceInfoUtil::GetDisplayCountry(), "US");
}

TEST_F(DeviceInfoTest, AnEmptyCacheIsFilledAgainOnTheNextCall) {
    EXPECT_EQ(DeviceInfoUtil::GetCountry(), "");
    env = {{"LANG", "it_IT"}};
    EXPECT_EQ(DeviceInfoUtil::GetCountry(), "IT");
    env = {{"LANG", "de_DE"}};
    EXPECT_EQ(DeviceInfoUtil::GetCountry(), "IT") << "a filled cache holds for the run";
}

TEST_F(DeviceInfoTest, BrandAndModelAreTrimmedDmiTextsElseUnknown) {
    EXPECT_EQ(DeviceInfoUtil::GetDeviceBrand(), "unknown");
    EXPECT_EQ(DeviceInfoUtil::GetDeviceModel(), "unknown");

    dir.Write("sys_vendor", "  LENOVO \n");
    dir.Write("product_name", "\n\t \n");
    Apply();
    EXPECT_EQ(DeviceInfoUtil::GetDeviceBrand(), "LENOVO");
    EXPECT_EQ(DeviceInfoUtil::GetDeviceModel(), "unknown");

    // "unknown" is a value, so it holds for the run like any other.
    dir.Write("product_name", "ThinkPad X1 Carbon Gen 9\n");
    EXPECT_EQ(DeviceInfoUtil::GetDeviceModel(), "unknown");
    DeviceInfoUtil::ClearCaches();
    EXPECT_EQ(DeviceInfoUtil::GetDeviceModel(), "ThinkPad X1 Carbon Gen 9");
}

TEST_F(DeviceInfoTest, OsVersionIsVersionIdOfTheFirstOsReleaseFile) {
    struct Case {
        const char* etc;  // null: no such file
        const char* lib;
        const char* expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", nullptr, "12"},
        {"VERSION_ID=22.04\n", nullptr, "22.04"},
        {"VERSION_ID='39'\n", nullptr, "39"},
        {nullptr, "VERSION_ID=\"15.5\"\n", "15.5"},
        {"ID=arch\nBUILD_ID=rolling\n", "VERSION_ID=\"1\"\n", "unknown"},  // /etc wins even without the field
        {"VERSION_ID=\"\"\n", nullptr, "unknown"},
        {"OTHER_VERSION_ID=7\n", nullptr, "unknown"},
        {nullptr, nullptr, "unknown"},
    };
    for (const Case& c : cases) {
        TempDir files;
        sources.osReleaseFiles = {files.File("etc"), files.File("lib")};
        if (c.etc) files.Write("etc", c.etc);
        if (c.lib) files.Write("lib", c.lib);
        Apply();
        EXPECT_EQ(DeviceInfoUtil::GetOsVersion(), c.expected) << (c.etc ? c.etc : "(none)");
    }
}

bool IsLowerHex(const std::string& s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

TEST_F(DeviceInfoTest, DeviceIdIsStablePerInstallationAndHidesTheMachineId) {
    const std::string id = DeviceInfoUtil::GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(IsLowerHex(id)) << id;
    EXPECT_EQ(id.find(std::string(MACHINE_ID).substr(0, 8)), std::string::npos);
    EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id);

    // A later run with the same data folder.
    DeviceInfoUtil::ResetSources();
    Apply();
    EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id);

    // A reinstall (fresh data folder) gets a new id on the same machine.
    sources.dataFolder = dir.File("other-data");
    Apply();
    const std::string reinstalled = DeviceInfoUtil::GetDeviceId();
    EXPECT_NE(reinstalled, id);
    EXPECT_EQ(reinstalled.size(), 32u);

    // The same data folder copied to another machine gets another id too.
    sources.dataFolder = dir.File("data");
    sources.machineIdFile = dir.Write("machine-id-2", "fedcba9876543210fedcba9876543210\n");
    Apply();
    EXPECT_NE(DeviceInfoUtil::GetDeviceId(), id);
}

// Every statistics event carries the id: it is read from its files once, not per event.
TEST_F(DeviceInfoTest, TheDeviceIdIsReadOnceUntilTheCachesAreCleared) {
    const std::string id = DeviceInfoUtil::GetDeviceId();
    dir.Write("machine-id", "fedcba9876543210fedcba9876543210\n");
    {
        AllocationCounter counter;
        EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id) << "held, not read again";
        EXPECT_EQ(counter.count(), 0);
    }
    DeviceInfoUtil::ClearCaches();
    EXPECT_NE(DeviceInfoUtil::GetDeviceId(), id) << "read afresh after the caches are cleared";
}

TEST_F(DeviceInfoTest, DeviceIdWithoutAMachineIdStillKeepsToTheInstallation) {
    sources.machineIdFile = dir.File("no-such-machine-id");
    Apply();
    const std::string id = DeviceInfoUtil::GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id);
}

TEST_F(DeviceInfoTest, ABrokenSaltFileIsReplacedAndLogged) {
    TempDir data;
    data.Write(DeviceInfoUtil::SALT_FILE_NAME, "not a salt\n");
    sources.dataFolder = data.path();
    Apply();
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& line) { lines.push_back(line); });
    const std::string id = DeviceInfoUtil::GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a salt"), std::string::npos) << lines[0];
}

TEST_F(DeviceInfoTest, AnUnwritableDataFolderGivesOneIdPerRunAndOneLogLine) {
    // A folder below a plain file cannot be made, even by root.
    sources.dataFolder = dir.Write("plain-file", "x") + "/data";
    Apply();
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& line) { lines.push_back(line); });
    const std::string id = DeviceInfoUtil::GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(IsLowerHex(id));
    EXPECT_EQ(DeviceInfoUtil::GetDeviceId(), id);
    EXPECT_LE(lines.size(), 1u) << "logged once per run (maybe by an earlier test)";
}

}  // namespace
