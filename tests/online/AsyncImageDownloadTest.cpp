// The leaderboard's picture loader against a picture server on loopback that counts the
// requests it gets: the memory cache, the file cache across a relaunch, broken and
// refused pictures, and cache file names that no address can steer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/AsyncImageDownload.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Texture.h"
#include "support/LoopbackServer.h"
#include "support/QuietLog.h"
#include "support/TempDir.h"

namespace {

// Drives the loader inside a stepped scene and uses the picture server's request counts to tell
// whether an answer came from memory, from a cache file or over the network. A test puts bodies
// into PictureServer, creates a Launch and calls Load, which steps the scene until the callback
// comes; a second Launch over the same folder plays a relaunch. The data folder is a static of the
// loader that Launch sets before adding the component and clears when destroyed, so keep one
// Launch alive at a time.
constexpr float STEP = 1.0f / 60.0f;

// A w x h PNG of one colour.
std::string Png(int w, int h, Uint8 r) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, r, 40, 40, 255));
    // 1 << 20 is 1048576 bytes. The memory stream cannot grow, so the encoded picture has to fit
    // in that.
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 tells SDL_image not to close the stream, because the next line still asks it for its
    // position.
    const bool saved = IMG_SavePNG_RW(surface, rw, 0) == 0;
    // After writing, the position equals the number of encoded bytes; the rest of the buffer is
    // unused.
    const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return saved ? std::string(buffer.data(), size) : std::string();
}

// Pictures by path, and how often each path was asked for.
class PictureServer {
public:
    PictureServer() {
        // The handler keeps a pointer to this object, so the object must stay where it is while
        // the server runs.
        server.http().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            // Requests are handled off the test's thread while the test calls Serve, Count and
            // Total, so the maps and the total share one lock.
            std::lock_guard<std::mutex> lock(mutex);
            // Counted before the lookup, so a path that ends in 404 counts as well. The path comes
            // without its query: "/evil.png?name=x" counts as "/evil.png".
            ++counts[req.path];
            ++total;
            auto found = bodies.find(req.path);
            if (found == bodies.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "image/png");
        });
        server.Start();
    }
    // Replaces an earlier body for the same path. The bytes may be junk; they still go out
    // labelled as image/png.
    void Serve(const std::string& path, std::string body) {
        std::lock_guard<std::mutex> lock(mutex);
        bodies[path] = std::move(body);
    }
    int Count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        return counts[path];
    }
    int Total() {
        std::lock_guard<std::mutex> lock(mutex);
        return total;
    }

    LoopbackServer server;

private:
    std::mutex mutex;
    std::map<std::string, std::string> bodies;
    std::map<std::string, int> counts;
    int total = 0;
};

// One launch of the game: a scene with the loader, over a data folder (or none).
struct Launch {
    explicit Launch(const std::string& dataFolder) {
        // Set before AddComponent, since the loader makes its cache folder when it is created.
        AsyncImageDownload::persistentDataPath = dataFolder;
        loader = &scene.CreateGameObject("AsyncImageDownload").AddComponent<AsyncImageDownload>();
        scene.Load();
    }
    // The folder is static, so without this the next test would start with a path left over from
    // this one.
    ~Launch() { AsyncImageDownload::persistentDataPath.clear(); }

    struct Outcome {
        bool called = false;
        std::shared_ptr<Texture> picture;
    };
    // Asks for url and steps until the answer (or 5 s); the picture is kept by the outcome.
    std::shared_ptr<Outcome> Load(const std::string& url, bool needCache = true) {
        // The callback shares ownership of the outcome, so an answer that comes after the 5 s
        // limit still has somewhere to write.
        auto outcome = std::make_shared<Outcome>();
        loader->SetAsyncImage(
            url,
            [outcome](std::shared_ptr<Texture> picture) {
                outcome->called = true;
                outcome->picture = std::move(picture);
            },
            needCache);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Skipped when the answer came inside SetAsyncImage. On a timeout the outcome is returned
        // with called still false, so tests have to check it.
        while (!outcome->called && std::chrono::steady_clock::now() < deadline) {
            scene.Step(STEP);
            // Step advances game time only; the sleep lets real time pass for the request.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The cache file is written just after the callback, in the same step.
        return outcome;
    }

    Scene scene;
    // Not owned: the component belongs to the scene.
    AsyncImageDownload* loader = nullptr;
};

// Lists files at any depth but not folders. A folder that does not exist gives an empty list and
// no exception.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
}

class AsyncImageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // The sides differ so that a swap of width and height would show, and both exceed 8, the
        // size that is refused as a placeholder.
        pictures.Serve("/a.png", Png(16, 12, 200));
        // Joined without a separator, so CACHE_FOLDER has to bring its own slashes.
        cache = dir.path() + AsyncImageDownload::CACHE_FOLDER;
    }
    std::string Url(const std::string& path) { return pictures.server.Url(path); }

    TempDir dir;
    PictureServer pictures;
    std::string cache;
};

TEST(AsyncImageDownloadHash, NamesAreTheSameInEveryRun) {
    // FNV-1a, read as a signed 32-bit number: fixed values, so old cache files stay found.
    EXPECT_EQ(AsyncImageDownload::UrlHash(""), -2128831035);
    // Unsigned, "a" hashes to 0xE40C292C = 3826002220; minus 2^32 = 4294967296 that is -468965076.
    // The empty text gives the starting value 2166136261, and so -2128831035.
    EXPECT_EQ(AsyncImageDownload::UrlHash("a"), -468965076);
    EXPECT_NE(AsyncImageDownload::UrlHash("http://h/1.png"), AsyncImageDownload::UrlHash("http://h/2.png"));
}

TEST_F(AsyncImageDownloadTest, TheCacheFolderIsMadeAtCreation) {
    Launch game(dir.path());
    // No picture has been asked for yet, so the folder cannot be a by-product of a download.
    EXPECT_EQ(game.loader->imageCacheRootPath, cache);
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    EXPECT_EQ(AsyncImageDownload::Instance, game.loader);
}

TEST_F(AsyncImageDownloadTest, ALivePictureComesFromMemoryAndAReleasedOneFromItsFile) {
    Launch game(dir.path());
    auto first = game.Load(Url("/a.png"));
    ASSERT_TRUE(first->picture);
    EXPECT_EQ(first->picture->width(), 16);
    EXPECT_EQ(first->picture->height(), 12);
    EXPECT_EQ(pictures.Count("/a.png"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(game.loader->CachePath(Url("/a.png"))));

    // Held by a row: answered at once, the same picture, no wait and no request.
    std::shared_ptr<Texture> again;
    // Calls the loader directly and takes no step, so the check below holds only if the callback
    // runs inside the call.
    game.loader->SetAsyncImage(Url("/a.png"), [&again](std::shared_ptr<Texture> p) { again = std::move(p); }, true);
    EXPECT_EQ(again, first->picture);

    // Nobody holds it any more: the memory cache keeps nothing alive, the file answers.
    first.reset();
    // The outcome and this variable both own the picture. With one of them left, memory would
    // answer and the file would go untested.
    again.reset();
    auto fromFile = game.Load(Url("/a.png"));
    ASSERT_TRUE(fromFile->picture);
    EXPECT_EQ(fromFile->picture->width(), 16);
    EXPECT_EQ(pictures.Count("/a.png"), 1);
}

TEST_F(AsyncImageDownloadTest, APictureSeenInAnEarlierRunIsLoadedFromItsFile) {
    {
        // The inner scope ends this run before the next begins; otherwise its destructor would
        // clear the data folder that the relaunch has set.
        Launch earlier(dir.path());
        ASSERT_TRUE(earlier.Load(Url("/a.png"))->picture);
    }
    Launch relaunch(dir.path());
    auto outcome = relaunch.Load(Url("/a.png"));
    ASSERT_TRUE(outcome->picture);
    EXPECT_EQ(outcome->picture->height(), 12);
    EXPECT_EQ(pictures.Count("/a.png"), 1) << "no network for a cached picture";
}

TEST_F(AsyncImageDownloadTest, ABrokenCacheFileIsDeletedAndThePictureFetchedAgain) {
    Launch game(dir.path());
    const std::string path = game.loader->CachePath(Url("/a.png"));
    // The second junk is a valid PNG, but of the refused 8 x 8 size, so being decodable is not
    // enough to be accepted from the cache.
    for (const std::string& junk : {std::string("not a picture"), Png(8, 8, 10)}) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << junk;
        }
        const int before = pictures.Count("/a.png");
        // The outcome lives for one round, so the first round's picture is released before the
        // second begins and memory does not hide the planted file.
        auto outcome = game.Load(Url("/a.png"), false);
        ASSERT_TRUE(outcome->picture) << "the row still gets the picture";
        EXPECT_EQ(outcome->picture->width(), 16);
        EXPECT_EQ(pictures.Count("/a.png"), before + 1);
        std::ifstream in(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Byte for byte the same as what was served: the cache keeps the download as received, not
        // an encoded copy of the texture.
        EXPECT_EQ(kept, Png(16, 12, 200)) << "the fresh download replaced the broken file";
    }
}

TEST_F(AsyncImageDownloadTest, NoAddressCanSteerTheCacheFileOutOfItsFolder) {
    pictures.Serve("/evil.png", Png(4, 4, 90));
    Launch game(dir.path());
    // Plain and percent-encoded climbs, in the path and in the query. The first four are used for
    // their names alone and are not fetched.
    const std::vector<std::string> urls = {
        "http://h/../../x", "http://h/%2e%2e/%2e%2e/x", "http://h/..%2f..%2fsettings.db", "http://h/a/../../../../etc/passwd",
        Url("/evil.png?name=../../../outside.png"), Url("/%2e%2e/%2e%2e/evil.png"),
    };
    for (const std::string& url : urls) {
        const std::filesystem::path path(game.loader->CachePath(url));
        // parent_path drops the trailing slash that the cache path ends with, so it is put back
        // for the comparison.
        EXPECT_EQ(path.parent_path().string() + "/", cache) << url;
        const std::string name = path.filename().string();
        // The name is the decimal hash, at most a minus sign and digits, so no slash or dot of the
        // address can reach the file system.
        EXPECT_EQ(name, std::to_string(AsyncImageDownload::UrlHash(url))) << url;
        EXPECT_EQ(name.find_first_not_of("-0123456789"), std::string::npos) << url;
    }
    // The two that reach the server are fetched and kept, inside the cache folder only.
    game.Load(urls[4]);
    game.Load(urls[5]);
    // Searches the whole data folder, not just the cache, so a file that landed beside it would be
    // found.
    for (const std::string& file : FilesUnder(dir.path())) {
        EXPECT_EQ(std::filesystem::path(file).parent_path().string() + "/", cache) << file;
    }
}

TEST_F(AsyncImageDownloadTest, OnlyWebAddressesAreFetched) {
    Launch game(dir.path());
    // "httpx:" and "http:" are near misses that a loose test of the first letters would let
    // through.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "data:image/png;base64,AAAA", "javascript:x",
                            "/a.png", "httpx://h/a.png", "http:"}) {
        int calls = 0;
        // Starts as a real texture, so finding null afterwards proves that the callback delivered
        // null.
        std::shared_ptr<Texture> picture = Texture::Solid(Color::White());
        game.loader->SetAsyncImage(url, [&](std::shared_ptr<Texture> p) {
            ++calls;
            picture = std::move(p);
        }, true);
        // Counted without a step: the refusal comes inside the call, and once.
        EXPECT_EQ(calls, 1) << url;
        EXPECT_EQ(picture, nullptr) << url;
    }
    // No address at all: a warning and no answer.
    int calls = 0;
    game.loader->SetAsyncImage("", [&calls](std::shared_ptr<Texture>) { ++calls; }, true);
    // Steps leave room for a late answer, so zero calls means none came and not that it was still
    // pending.
    for (int i = 0; i < 5; ++i) game.scene.Step(STEP);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pictures.Total(), 0);
    EXPECT_TRUE(FilesUnder(cache).empty());
}

TEST_F(AsyncImageDownloadTest, RefusedPicturesAreNeitherShownNorKept) {
    // One picture per reason: undecodable, placeholder size, one pixel too wide, one byte too
    // heavy and, never served, missing.
    pictures.Serve("/broken.png", "\x89PNG but nothing after");
    pictures.Serve("/placeholder.png", Png(8, 8, 30));
    pictures.Serve("/wide.png", Png(AsyncImageDownload::MAX_PICTURE_SIDE + 1, 2, 30));
    pictures.Serve("/heavy.png", std::string(AsyncImageDownload::MAX_PICTURE_BYTES + 1, 'x'));
    QuietLog quiet;
    Launch game(dir.path());
    for (const char* path : {"/broken.png", "/placeholder.png", "/wide.png", "/heavy.png", "/missing.png"}) {
        auto first = game.Load(Url(path));
        EXPECT_TRUE(first->called) << path;
        EXPECT_EQ(first->picture, nullptr) << path;
        EXPECT_FALSE(std::filesystem::exists(game.loader->CachePath(Url(path)))) << path;
        // Nothing was remembered: asking again goes to the server again.
        game.Load(Url(path));
        // The second request is the proof that a refusal is not cached: with a remembered failure
        // the count would stay at 1.
        EXPECT_EQ(pictures.Count(path), 2) << path;
    }
    EXPECT_TRUE(FilesUnder(cache).empty());
}

TEST_F(AsyncImageDownloadTest, WithoutADataFolderOnlyTheMemoryCacheWorks) {
    Launch game("");
    EXPECT_TRUE(game.loader->imageCacheRootPath.empty());
    auto first = game.Load(Url("/a.png"));
    ASSERT_TRUE(first->picture);
    std::shared_ptr<Texture> again;
    game.loader->SetAsyncImage(Url("/a.png"), [&again](std::shared_ptr<Texture> p) { again = std::move(p); }, true);
    EXPECT_EQ(again, first->picture);
    EXPECT_EQ(pictures.Count("/a.png"), 1);
    // The fixture's folder exists but was not handed to the loader, so nothing may appear in it.
    EXPECT_TRUE(FilesUnder(dir.path()).empty());
    // Released: fetched again, as there is no file to fall back on.
    first.reset();
    again.reset();
    EXPECT_TRUE(game.Load(Url("/a.png"))->picture);
    // With a data folder the same steps end at a count of 1, as the file answers there.
    EXPECT_EQ(pictures.Count("/a.png"), 2);
}

}  // namespace
