// Entry point: parses the command line and starts one of the run modes: the headless
// run, the offscreen screenshots, or the game window.
#include <cstdio>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/GameRun.h"
#include "app/HeadlessRunner.h"
#include "app/Screenshot.h"
#include "app/Showcase.h"
#include "app/Window.h"
#include "online/AsyncImageDownload.h"
#include "online/BuildSettings.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/HttpClient.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/UrlOpener.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/CrossPromoSdk.h"
#include "platform/ads/HouseAdSdk.h"
#include "platform/ads/HouseCrossPromoSdk.h"
#include "platform/audio/ClipSynth.h"
#include "platform/render/Font.h"
#include "platform/social/HouseSocialLogin.h"
#include "scene/ScreenIcons.h"

namespace {

// The SDKs every run mode plays with, installed as the defaults while they live.
struct Services {
    Services(const BuildSettings& settings, IHttpClient& http, const std::string& keptFolder)
        : ads(HouseAdSdk::Settings{settings.adsHost, &http}),
          crossPromo(HouseCrossPromoSdk::Settings{settings.adsHost, &http}),
          remoteConfig(HttpRemoteConfig::Settings{settings.remoteConfigHost, &http, keptFolder}),
          socialLogin(HouseSocialLogin::Settings{settings.identityHost, &http}) {
        AdSdk::SetDefault(&ads);
        CrossPromoSdk::SetDefault(&crossPromo);
        RemoteConfigSdk::SetDefault(&remoteConfig);
        SocialLoginSdk::SetDefault(&socialLogin);
    }
    ~Services() {
        SocialLoginSdk::SetDefault(nullptr);
        RemoteConfigSdk::SetDefault(nullptr);
        CrossPromoSdk::SetDefault(nullptr);
        AdSdk::SetDefault(nullptr);
    }
    HouseAdSdk ads;
    HouseCrossPromoSdk crossPromo;
    HttpRemoteConfig remoteConfig;
    HouseSocialLogin socialLogin;
};

#ifdef __EMSCRIPTEN__
constexpr const char* WEB_DATA_FOLDER = "/data";  // as tools/web/data-folder.js mounts it
#endif
// Two minutes of play: a level the bot has not passed by then counts as failed.
constexpr int LEVEL_CHECK_FRAMES = 7200;
}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    std::string error;
    if (!CommandLine::Parse(argc, argv, cl, error)) {
        std::fprintf(stderr, "pelmora: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (cl.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    if (!cl.dataDir.empty()) DataFolder::SetOverride(cl.dataDir);
#ifdef __EMSCRIPTEN__
    // A page's data folder is the one its pre-js mounted (IndexedDB behind it).
    if (cl.dataDir.empty()) DataFolder::SetOverride(WEB_DATA_FOLDER);
#endif
    BuildSettings settings;
    if (!BuildSettings::LoadForStart(cl.configFile, DataFolder::Path(), settings, error)) {
        std::fprintf(stderr, "pelmora: bad build settings: %s\n", error.c_str());
        return 2;
    }
    BuildSettings::SetCurrent(settings);

    // Headless runs (tests, bots) play no real games: they send nothing to the servers
    // unless build settings were named for them.
    static OfflineHttpClient offline;
    if ((cl.headless || cl.bot) && cl.configFile.empty()) HttpClient::SetDefault(&offline);
    // Headless runs have no browser to send a player to.
    static LoggingUrlOpener loggingOpener;
    if (cl.headless || cl.bot) UrlOpener::SetBackend(&loggingOpener);

    // Ads, cross-promotion, remote values and logins come from our own server, at the hosts of
    // the build settings. Made after the HTTP client and gone before it. On the heap: in a
    // browser the game goes on after main returns.
    IHttpClient& http = HttpClient::Default();
    // The last fetched values are kept for the next start where the game keeps its data.
    const bool keepsData = (!cl.headless && !cl.bot) || !cl.dataDir.empty();
    auto services = std::make_unique<Services>(settings, http, keepsData ? DataFolder::Path() : std::string());
    // Pictures of the leaderboard are kept as files only where the game keeps its data.
    AsyncImageDownload::persistentDataPath = keepsData ? DataFolder::Path() : std::string();

    if (cl.headless) {
        HeadlessOptions options;
        options.frames = cl.frames;
        options.seed = cl.seed ? *cl.seed : Random::ClockSeed();
        options.inputFile = cl.inputFile;
        options.reportFile = cl.reportFile;
        options.dataDir = cl.dataDir;
        options.startLevel = cl.startLevel;
        options.botBlunders = cl.botBlunders;
        if (cl.levelCheck > 0) {
            if (!cl.framesGiven) options.frames = LEVEL_CHECK_FRAMES;
            return RunLevelCheck(options, cl.levelCheck);
        }
        if (cl.bot) return RunBotSeries(options, cl.runs, cl.games);
        GameRun game;
        game.openScreen = cl.screen;
        return RunHeadless(options, game);
    }

    // The game as the window and the screenshots play it; with --bot, a watched bot.
    auto gameRun = std::make_unique<GameRun>(cl.bot);
    GameRun& game = *gameRun;
    // What the first frame needs but not the GL context is made on workers while the window
    // and the driver come up: the same glyphs, data, looks, icons and sounds, sooner.
    Font::Prefetch(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE);
    if (!cl.showcase) {
        game.PrefetchTuning();
        ScreenIcons::Prefetch();
        PickUpIcons::Prefetch();
        ClipSynth::Prefetch();
    }
    game.watched = true;
    game.openScreen = cl.screen;
    game.blundersPerMinute = cl.botBlunders;
    const SceneBuilder build = cl.showcase ? SceneBuilder(BuildShowcase)
                                           : SceneBuilder([&game](Scene& scene, std::string& e) { return game.Build(scene, e); });

    if (!cl.screenshotFile.empty()) {
        ScreenshotOptions options;
        options.file = cl.screenshotFile;
        options.frames = cl.screenshotFrames;
        options.inputFile = cl.inputFile;
        options.seed = cl.seed ? *cl.seed : 1;
        options.dataDir = cl.dataDir;
        options.startLevel = cl.startLevel;
        return RunScreenshots(options, build);
    }
    WindowRunOptions options;
    options.fullscreen = cl.fullscreen;
    options.seed = cl.seed ? *cl.seed : Random::ClockSeed();
    // The player's game keeps its data; a watched bot only in a folder named for it.
    options.keepData = !cl.bot || !cl.dataDir.empty();
    options.startLevel = cl.startLevel;
    options.frames = cl.framesGiven ? cl.frames : -1;
    options.reportFile = cl.reportFile;
    if (!cl.showcase) {
        options.name = game.Name();
        options.summarize = [&game](Scene& scene, RunReport& report) { game.Summarize(scene, report); };
    }
    const int code = RunWindowed(options, build);
    if (WindowRunGoesOn()) {
        // The browser runs the loop from here on, until the page closes.
        gameRun.release();
        services.release();
    }
    return code;
}
