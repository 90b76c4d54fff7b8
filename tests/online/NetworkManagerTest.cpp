#include "online/NetworkManager.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHttpClient.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The game time of one frame; the real pause between frames is set separately in the step helpers.
constexpr float STEP = 1.0f / 60.0f;
// Bounds how long a handler waits, so a test that never opens the gate cannot block a server
// thread for good. It has to stay above the five-second post timeout, or the silent server would
// answer first.
constexpr auto GATE_LIMIT = 10s;

// What the server saw of one request.
struct Seen {
    std::string method, path, body, contentType;
};

class NetworkManagerTest : public ::testing::Test {
protected:
    // The handlers are registered before the server starts, so no request can meet a missing
    // route. They only touch fixture members that are guarded or atomic.
    void SetUp() override {
        auto& http = server.http();
        // The status to answer with is taken from the path, and the body names it too, so a test
        // can tell a body from a status line in what it gets back.
        http.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            const int status = std::stoi(req.matches[1]);
            res.status = status;
            res.set_content("body-" + std::to_string(status), "text/plain");
        });
        http.Get("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // The length is given because the first byte is zero and a C string would end there.
            res.set_content(std::string("\x00\x01\x7f\xff", 4), "application/octet-stream");
        });
        http.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // Set before the wait and matched by slowAnswered after it, so a test can act while
            // the transfer is certainly open and then know that the answer has been released.
            slowArrived = true;
            gate.Wait(GATE_LIMIT);
            res.set_content("slow", "text/plain");
            slowAnswered = true;
        });
        http.Get("/raw", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // Terminal control sequences and a line break, to see which form reaches the caller
            // and which the log.
            res.set_content("\x1b]0;title\x07\x1b[31mred\r\nline", "text/plain");
        });
        http.Get("/fast", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("fast", "text/plain");
        });
        http.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // Tests swap fileBody between requests from their own thread, hence the lock around
            // the read.
            std::lock_guard<std::mutex> lock(mutex);
            res.set_content(fileBody, "application/octet-stream");
        });
        // /sized/<bytes>/<status>[?chunked]: a body of that many bytes, announced with its
        // length or, chunked, not.
        http.Get(R"(/sized/(\d+)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            const std::size_t size = std::stoul(req.matches[1]);
            res.status = std::stoi(req.matches[2]);
            if (!req.has_param("chunked")) {
                res.set_content(std::string(size, 'x'), "application/octet-stream");
                return;
            }
            // The provider is called again and again with the offset reached so far and sends at
            // most 64 KiB each time. Without a Content-Length the client has to count the bytes
            // itself, which is the point of this form.
            res.set_chunked_content_provider("application/octet-stream", [size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                const std::string piece(std::min<std::size_t>(size - offset, 64 * 1024), 'x');
                // The result is passed on so that a client that hangs up early also ends the
                // sending.
                return sink.write(piece.data(), piece.size());
            });
        });
        http.Post(R"(/post/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.status = std::stoi(req.matches[1]);
            res.set_content("posted", "text/plain");
        });
        http.Post("/silent", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // The client is meant to give up first; the answer below goes out only after the gate
            // opens or its limit runs out.
            gate.Wait(GATE_LIMIT);
            res.set_content("too late", "text/plain");
        });
        http.Post("/multipart", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& [name, file] : req.files) {
                // A part is flattened to name|filename|type|content, so the test can compare whole
                // parts as strings.
                parts.push_back(name + "|" + file.filename + "|" + file.content_type + "|" + file.content);
            }
            res.set_content("parts", "text/plain");
        });
        http.Put(R"(/put/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.status = std::stoi(req.matches[1]);
        });
        ASSERT_TRUE(server.Start());
        scene.Load();
        Log::SetSink([this](const std::string& line) { logLines.push_back(line); });
    }

    // The sink captures the fixture and goes first. The gate is opened before the server is
    // stopped, so a handler still waiting can return at once instead of sitting out GATE_LIMIT.
    void TearDown() override {
        Log::SetSink(nullptr);
        gate.Open();
        server.Stop();
    }

    void Record(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type")});
    }
    // Returns a copy, so the caller can loop over it without holding the lock.
    std::vector<Seen> SeenRequests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    // Steps frames at 1/60 s, with a short real pause each, until done() holds or the
    // real-time limit passes; true if done() held.
    template <typename Done>
    bool StepUntil(Done done, std::chrono::milliseconds limit = 3000ms) {
        const auto end = Clock::now() + limit;
        // The condition is tested before the time limit and before any step, so one that already
        // holds costs no frame.
        while (!done()) {
            if (Clock::now() > end) return false;
            scene.Step(STEP);
            // Stepping alone takes almost no real time; the pause lets the transfer and server
            // threads get on.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Used where nothing more should happen: a few extra frames would bring out a second callback.
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Step(STEP);
            std::this_thread::sleep_for(1ms);
        }
    }
    bool LoggedLineContaining(const std::string& text) const {
        for (const auto& line : logLines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    Scene scene;
    Gate gate;
    LoopbackServer server;
    std::mutex mutex;
    std::vector<Seen> seen;             // guarded by mutex
    std::vector<std::string> parts;     // guarded by mutex
    std::string fileBody;               // guarded by mutex
    std::atomic<bool> slowArrived{false};
    std::atomic<bool> slowAnswered{false};
    std::vector<std::string> logLines;  // main thread
};

// One text outcome: how many callbacks came, and the last one's arguments.
struct TextResult {
    int calls = 0;
    bool flag = false;
    std::string text;
    // The lambda keeps a pointer to this object, so the result must stay in place until the
    // request has been answered. For the text operations the flag means success; for bytes,
    // decoded objects and uploads it means failure.
    NetworkManager::TextCallback Callback() {
        return [this](bool f, const std::string& t) {
            ++calls;
            flag = f;
            text = t;
        };
    }
};

TEST_F(NetworkManagerTest, GetReportsEachOutcomeClassOnceAndLogsIt) {
    struct Case {
        std::string url;
        bool success;
        std::string text;
    };
    // An HTTP error hands over the status line and not the body, and a refused connection
    // libcurl's own message. The 204 case expects empty text although the handler sets a body,
    // because such a response carries none.
    const Case cases[] = {
        {server.Url("/status/200"), true, "body-200"},
        {server.Url("/status/204"), true, ""},
        {server.Url("/status/404"), false, "HTTP/1.1 404 Not Found"},
        {server.Url("/status/500"), false, "HTTP/1.1 500 Internal Server Error"},
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/", false,
         "Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Lines of the previous case would otherwise satisfy the log check of this one.
        logLines.clear();
        TextResult r;
        NetworkManager::Instance().Get(c.url, r.Callback());
        // Callers may rely on Get returning before their callback runs, so a call at this point
        // would already be a failure.
        EXPECT_EQ(r.calls, 0) << "called back inside Get";
        ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }));
        StepFrames(5);
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.flag, c.success);
        EXPECT_EQ(r.text, c.text);
        // An empty text is found in any line, so checking the log for it would prove nothing.
        if (!c.text.empty()) {
            EXPECT_TRUE(LoggedLineContaining(c.text));
        }
    }
}

TEST_F(NetworkManagerTest, AnswersOverTheCapFailAsTransportFailures) {
    // Answers are held whole in memory: fifteen 50 MB answers used to take 760 MB.
    constexpr std::size_t DATA = HttpRequest::MAX_DATA_RESPONSE_BYTES;
    // Pictures have their own, higher limit, which the second half of the test relies on.
    constexpr std::size_t MEDIA = HttpRequest::MAX_MEDIA_RESPONSE_BYTES;
    const std::string refusedData = "Answer larger than " + std::to_string(DATA) + " bytes; refused";
    struct Case {
        const char* name;
        std::string path;
        bool ok;
    };
    // The limit is inclusive: exactly DATA bytes pass and DATA + 1 fail. An announced length can
    // be judged from the header, a chunked body only while it arrives. An oversized error answer
    // reports the refusal and not its status line.
    const Case texts[] = {
        {"at the cap", "/sized/" + std::to_string(DATA) + "/200", true},
        {"one byte over, announced", "/sized/" + std::to_string(DATA + 1) + "/200", false},
        {"one byte over, chunked", "/sized/" + std::to_string(DATA + 1) + "/200?chunked", false},
        {"far over, chunked", "/sized/" + std::to_string(MEDIA * 2) + "/200?chunked", false},
        {"an HTTP error over the cap", "/sized/" + std::to_string(DATA + 1) + "/500", false},
    };
    NetworkManager& manager = NetworkManager::Instance();
    for (const Case& c : texts) {
        SCOPED_TRACE(c.name);
        TextResult r;
        manager.Get(server.Url(c.path), r.Callback());
        // These bodies are large, so the wait is longer than the default three seconds.
        ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }, 10s));
        EXPECT_EQ(r.flag, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.text.size(), DATA);
        } else {
            EXPECT_EQ(r.text, refusedData);
        }
    }

    // Pictures may be larger than data: past the data cap the body still arrives (and is
    // then no picture); past the media cap it is refused unread.
    const struct {
        std::size_t size;
        const char* error;
    } pictures[] = {{DATA + 1, "decoded"}, {MEDIA + 1, "bytes; refused"}};
    // With DATA + 1 bytes the message must come from the decoder, which shows that the body got
    // past the data limit. With MEDIA + 1 it must be the refusal. Only a fragment of each message
    // is compared.
    for (const auto& p : pictures) {
        int calls = 0;
        bool failed = false;
        std::string error;
        manager.GetTexture(server.Url("/sized/" + std::to_string(p.size) + "/200?chunked"),
                           [&](bool f, const std::string& e, std::shared_ptr<Image>) {
                               ++calls;
                               failed = f;
                               error = e;
                           });
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }, 10s));
        EXPECT_TRUE(failed);
        EXPECT_NE(error.find(p.error), std::string::npos) << error;
    }
}

TEST_F(NetworkManagerTest, ControlBytesOfAnAnswerReachTheLogEscaped) {
    TextResult r;
    NetworkManager::Instance().Get(server.Url("/raw"), r.Callback());
    ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }));
    EXPECT_EQ(r.text, "\x1b]0;title\x07\x1b[31mred\r\nline") << "the caller gets the answer as sent";
    // The escapes are spelled out as visible characters, and the line break too, so one answer
    // stays on one log line.
    EXPECT_TRUE(LoggedLineContaining("NetworkManager Get: \\x1B]0;title\\x07\\x1B[31mred\\r\\nline"));
    for (const auto& line : logLines) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(NetworkManagerTest, FormPostEncodesFieldsAndReportsStatus) {
    const NetworkManager::FormFields fields = {{"data", "q+/w=="}, {"name", "a b&c"}};
    // Both posts are open at once, each with its own result, so a mixed-up callback would show in
    // the flags.
    TextResult ok, failed;
    NetworkManager::Instance().Post(server.Url("/post/200"), fields, ok.Callback());
    NetworkManager::Instance().Post(server.Url("/post/500"), fields, failed.Callback());
    ASSERT_TRUE(StepUntil([&] { return ok.calls > 0 && failed.calls > 0; }));

    EXPECT_TRUE(ok.flag);
    EXPECT_EQ(ok.text, "posted");
    EXPECT_FALSE(failed.flag);
    EXPECT_EQ(failed.text, "HTTP/1.1 500 Internal Server Error");
    const auto requests = SeenRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& s : requests) {
        EXPECT_EQ(s.method, "POST");
        // A space becomes a plus sign, and the other reserved characters become percent codes with
        // lower-case digits. Base64 depends on this: a bare plus in "q+/w==" would be read as a
        // space on the server.
        EXPECT_EQ(s.body, "data=q%2b%2fw%3d%3d&name=a+b%26c");
        EXPECT_EQ(s.contentType, "application/x-www-form-urlencoded");
    }
}

TEST_F(NetworkManagerTest, FormPostToASilentServerTimesOutAfterFiveSeconds) {
    TextResult r;
    const auto start = Clock::now();
    NetworkManager::Instance().Post(server.Url("/silent"), {{"data", "x"}}, r.Callback());
    // The default limit of three seconds would run out before the five-second timeout under test,
    // so a longer one is passed.
    ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }, 8000ms));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Never early; a busy machine may notice it a little late.
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 7.0);
    EXPECT_FALSE(r.flag);
    // This is libcurl's own wording for a timeout, handed on unchanged.
    EXPECT_EQ(r.text, "Timeout was reached");
}

TEST_F(NetworkManagerTest, MultipartPostSendsEverySection) {
    // The first section has no file name and no type and is sent as a plain field. The second is
    // binary with a trailing zero byte, so its length of 5 is given to keep that byte.
    const std::vector<MultipartSection> sections = {
        {"field", "plain value", ""},
        {"upload", std::string("\x89PNG\0", 5), "pic.png", "image/png"},
    };
    TextResult r;
    NetworkManager::Instance().Post(server.Url("/multipart"), sections, r.Callback());
    ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }));
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.text, "parts");
    // seen and parts are read directly here and not through a copy, so the lock is held to the end
    // of the test.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 1u);
    // Only the start is compared, because a boundary that the client picks follows it.
    EXPECT_EQ(seen[0].contentType.rfind("multipart/form-data", 0), 0u) << seen[0].contentType;
    std::vector<std::string> expected = {"field|||plain value",
                                         "upload|pic.png|image/png|" + std::string("\x89PNG\0", 5)};
    // Sorting makes the check independent of the order in which the parts were stored; expected is
    // already in sorted order.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, expected);
}

TEST_F(NetworkManagerTest, RequestsInFlightTogetherCallBackInCompletionOrder) {
    std::vector<std::string> order;
    NetworkManager& manager = NetworkManager::Instance();
    // The slow request is sent first, so callbacks in sending order would give the opposite
    // result.
    manager.Get(server.Url("/slow"), [&](bool success, const std::string& text) {
        EXPECT_TRUE(success);
        order.push_back(text);
    });
    manager.Get(server.Url("/fast"), [&](bool success, const std::string& text) {
        EXPECT_TRUE(success);
        order.push_back(text);
    });
    ASSERT_TRUE(StepUntil([&] { return !order.empty(); }));
    // The gate is still closed, so the second request has to come through while the first one
    // stays open.
    EXPECT_EQ(order, std::vector<std::string>{"fast"});
    gate.Open();
    ASSERT_TRUE(StepUntil([&] { return order.size() == 2; }));
    StepFrames(5);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(NetworkManagerTest, RequestWithoutCallbackIsStillSent) {
    NetworkManager::Instance().Get(server.Url("/status/200"));
    NetworkManager::Instance().Post(server.Url("/post/200"), {{"data", "1"}});
    NetworkManager::Instance().UploadByPut(server.Url("/put/200"), {1, 2, 3});
    // Without callbacks there is nothing to wait for on this side, so the test watches the
    // server's record instead.
    ASSERT_TRUE(StepUntil([&] { return SeenRequests().size() == 3; }));
}

TEST_F(NetworkManagerTest, InstanceIsOneManagerUntilItsHostIsDestroyed) {
    // Counted before the first Instance call, since that call creates the host object.
    const int objectsBefore = scene.objectCount();
    NetworkManager& first = NetworkManager::Instance();
    EXPECT_EQ(&NetworkManager::Instance(), &first);
    EXPECT_EQ(NetworkManager::instance, &first);
    EXPECT_EQ(scene.objectCount(), objectsBefore + 1);
    EXPECT_EQ(scene.Find("NetworkManager"), &first.gameObject());

    // first is a plain reference and must not be used once its host is gone. The Ref notices the
    // destruction and reads as false.
    Ref<NetworkManager> old(first);
    scene.Destroy(first.gameObject());
    // The destruction is checked only after a frame has been stepped.
    StepFrames(1);
    ASSERT_FALSE(old);
    EXPECT_EQ(NetworkManager::instance, nullptr);

    NetworkManager& second = NetworkManager::Instance();
    EXPECT_EQ(NetworkManager::instance, &second);
    EXPECT_EQ(scene.Find("NetworkManager"), &second.gameObject());
    // Still just one more object than at the start: the old host is gone and a single new one has
    // taken its place.
    EXPECT_EQ(scene.objectCount(), objectsBefore + 1);
    TextResult r;
    // The replacement must be usable for requests and not merely exist.
    second.Get(server.Url("/status/200"), r.Callback());
    ASSERT_TRUE(StepUntil([&] { return r.calls > 0; }));
    EXPECT_TRUE(r.flag);
}

TEST_F(NetworkManagerTest, NoCallbackOnceTheHostIsDestroyed) {
    int calls = 0;
    NetworkManager& manager = NetworkManager::Instance();
    // Two kinds of operation wait on the same gate, so the rule is checked for the text path and
    // for the byte path.
    manager.Get(server.Url("/slow"), [&](bool, const std::string&) { ++calls; });
    manager.GetBytes(server.Url("/slow"), [&](bool, const std::string&, const std::vector<std::uint8_t>&) { ++calls; });
    // The flag is set by whichever request arrives first, so at least one transfer is certainly
    // open when the host is destroyed.
    ASSERT_TRUE(StepUntil([&] { return slowArrived.load(); }));
    scene.Destroy(manager.gameObject());
    StepFrames(1);

    // The transfers finish after their manager and its sequences are gone.
    gate.Open();
    ASSERT_TRUE(StepUntil([&] { return slowAnswered.load(); }));
    // Real time without frames lets the answers come in; the frames after it would then deliver a
    // callback if one were still attached.
    std::this_thread::sleep_for(200ms);
    StepFrames(10);
    EXPECT_EQ(calls, 0);
}

TEST_F(NetworkManagerTest, ByteAndUploadOperationsFlagFailure) {
    struct BytesResult {
        int calls = 0;
        bool failed = false;
        std::string error;
        std::vector<std::uint8_t> bytes;
    } ok, missing;
    auto bytesCallback = [](BytesResult& r) {
        // The first argument reports failure, the opposite of the text callbacks.
        return [&r](bool failed, const std::string& error, const std::vector<std::uint8_t>& bytes) {
            ++r.calls;
            r.failed = failed;
            r.error = error;
            r.bytes = bytes;
        };
    };
    int putCalls = 0;
    // Both flags start as the opposite of what is expected, so they pass only if the callbacks
    // really set them.
    bool putOkFailed = true, putMissingFailed = false;
    NetworkManager& manager = NetworkManager::Instance();
    manager.GetBytes(server.Url("/bytes"), bytesCallback(ok));
    manager.GetBytes(server.Url("/status/404"), bytesCallback(missing));
    manager.UploadByPut(server.Url("/put/201"), {0, 'a', 0xff}, [&](bool failed) {
        ++putCalls;
        putOkFailed = failed;
    });
    // An empty body is allowed as well; the failure here comes from the 404.
    manager.UploadByPut(server.Url("/put/404"), {}, [&](bool failed) {
        ++putCalls;
        putMissingFailed = failed;
    });
    ASSERT_TRUE(StepUntil([&] { return ok.calls && missing.calls && putCalls == 2; }));

    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.error, "");
    EXPECT_EQ(ok.bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0x7f, 0xff}));
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.error, "HTTP/1.1 404 Not Found");
    // On an HTTP error the server's body must not be handed out as if it were the requested data.
    EXPECT_TRUE(missing.bytes.empty());
    EXPECT_FALSE(putOkFailed);
    EXPECT_TRUE(putMissingFailed);

    bool sawPut = false;
    for (const auto& s : SeenRequests()) {
        if (s.path != "/put/201") continue;
        sawPut = true;
        EXPECT_EQ(s.method, "PUT");
        // The explicit length keeps the leading zero byte, which a C string would take as its end.
        EXPECT_EQ(s.body, std::string("\0a\xff", 3));
        // Raw uploads carry no Content-Type, not even a default one added by the client.
        EXPECT_EQ(s.contentType, "");
    }
    EXPECT_TRUE(sawPut);
}

// A 2 x 1 PNG: an opaque red pixel and a half-transparent blue one.
std::string MakePng() {
    // RGBA32 stores the bytes as red, green, blue, alpha in memory on any byte order, so the array
    // below can be copied as it is.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    const std::uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    // Two pixels of four bytes fill the 8 bytes of the only row, so any padding at the end of a
    // row does not matter.
    std::memcpy(surface->pixels, pixels, sizeof(pixels));
    std::vector<char> buffer(4096);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 keeps the stream open after saving, because the position read next is the size of the
    // file. A picture that outgrew the buffer would make saving fail and give an empty result.
    const bool saved = IMG_SavePNG_RW(surface, rw, 0) == 0;
    const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return saved ? std::string(buffer.data(), size) : std::string();
}

// A mono 16-bit WAV at 8 kHz holding the given samples.
std::string MakeWav(const std::vector<std::int16_t>& samples) {
    // WAV numbers are little-endian, so the low byte goes first: 8000 is 0x1F40 and is written as
    // 40 1F 00 00.
    auto u32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string w = "RIFF";
    // The size in the header leaves out its own first 8 bytes. Four samples are 8 data bytes,
    // which makes 44 here for a file of 52 bytes.
    u32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    // The length of the format fields that follow, up to and including the bits per sample.
    u32(w, 16);
    u16(w, 1);  // PCM
    u16(w, 1);  // mono
    u32(w, 8000);
    // Bytes per second: 8000 samples of 2 bytes each. The next two values are the bytes per sample
    // frame and the bits per sample, and all of them have to agree.
    u32(w, 8000 * 2);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, dataBytes);
    // The cast keeps the bit pattern of negative samples: -1000 becomes 64536, or 0xFC18, and is
    // written as 18 FC.
    for (std::int16_t s : samples) u16(w, static_cast<std::uint16_t>(s));
    return w;
}

TEST_F(NetworkManagerTest, DecodingOperationsHandOutObjectsOrFail) {
    const std::string png = MakePng();
    ASSERT_FALSE(png.empty()) << IMG_GetError();
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767};
    struct Case {
        std::string body;
        bool failed;
    };
    NetworkManager& manager = NetworkManager::Instance();

    // Texture: a real PNG, then bytes that are not a picture.
    for (const Case& c : {Case{png, false}, Case{"not a picture", true}}) {
        {
            // The lock ends with this block. Holding it while stepping would keep the handler from
            // reading fileBody, and the answer would not come.
            std::lock_guard<std::mutex> lock(mutex);
            fileBody = c.body;
        }
        int calls = 0;
        // Starts as the wrong answer, so the check below passes only if the callback has set it.
        bool failed = !c.failed;
        std::string error;
        std::shared_ptr<Image> image;
        manager.GetTexture(server.Url("/file"), [&](bool f, const std::string& e, std::shared_ptr<Image> t) {
            ++calls;
            failed = f;
            error = e;
            image = std::move(t);
        });
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(error.empty(), !c.failed) << error;
        EXPECT_EQ(image != nullptr, !c.failed);
        if (image) {
            ASSERT_EQ(image->width(), 2);
            ASSERT_EQ(image->height(), 1);
            EXPECT_EQ(image->GetPixel(0, 0), (Image::Rgba{255, 0, 0, 255}));
            // The blue stays at 255 beside an alpha of 128, so the decoder must not multiply
            // colours by alpha.
            EXPECT_EQ(image->GetPixel(1, 0), (Image::Rgba{0, 0, 255, 128}));
        }
    }

    // Package: a JSON data file, then text that does not parse.
    for (const Case& c : {Case{R"({"speed": 2.5})", false}, Case{"{not json", true}}) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fileBody = c.body;
        }
        int calls = 0;
        bool failed = !c.failed;
        std::string error;
        std::shared_ptr<DataFile> package;
        // The object is handed over as a shared pointer and moved out, so it stays usable after
        // the callback has returned.
        manager.GetAssetBundle(server.Url("/file"), [&](bool f, const std::string& e, std::shared_ptr<DataFile> p) {
            ++calls;
            failed = f;
            error = e;
            package = std::move(p);
        });
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(error.empty(), !c.failed) << error;
        // Fatal, since the pointer decides whether the content is checked at all.
        ASSERT_EQ(package != nullptr, !c.failed);
        if (package) {
            float speed = 0;
            EXPECT_TRUE(package->Read("speed", speed));
            EXPECT_FLOAT_EQ(speed, 2.5f);
        }
    }

    // Audio: a WAV as WAV, the same bytes as a type the platform does not decode, and
    // bytes that are not a WAV.
    struct AudioCase {
        std::string body;
        AudioType type;
        bool failed;
    };
    // Built once and used for two cases, so the type passed by the caller is the only thing that
    // differs between them.
    const std::string wav = MakeWav(samples);
    for (const AudioCase& c : {AudioCase{wav, AudioType::Wav, false}, AudioCase{wav, AudioType::OggVorbis, true},
                               AudioCase{"RIFF junk", AudioType::Wav, true}}) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fileBody = c.body;
        }
        int calls = 0;
        bool failed = !c.failed;
        std::string error;
        std::shared_ptr<AudioClip> clip;
        manager.GetAudioClip(
            server.Url("/file"),
            [&](bool f, const std::string& e, std::shared_ptr<AudioClip> a) {
                ++calls;
                failed = f;
                error = e;
                clip = std::move(a);
            },
            c.type);
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(error.empty(), !c.failed) << error;
        ASSERT_EQ(clip != nullptr, !c.failed);
        if (clip) {
            EXPECT_EQ(clip->frequency(), 8000);
            EXPECT_EQ(clip->channels(), 1);
            // The samples must come back exactly, including the negative one and the highest
            // 16-bit value, without scaling or resampling.
            EXPECT_EQ(clip->samples(), samples);
        }
        if (c.type == AudioType::OggVorbis) {
            // The error has to name the unsupported type; a general decoding error would point the
            // caller at the data instead.
            EXPECT_NE(error.find("not supported"), std::string::npos) << error;
        }
    }
}

// A client that finishes every transfer at once, to show that the manager goes through
// the replaceable default and never calls back inside the call.
class InstantClient : public IHttpClient {
public:
    std::shared_ptr<HttpTransfer> Send(HttpRequest request) override {
        // The address is copied before the request is moved into the transfer on the next line.
        lastUrl = request.url;
        auto t = std::make_shared<HttpTransfer>(std::move(request));
        t->responseForWorker().outcome = HttpOutcome::Success;
        t->responseForWorker().body = "instant";
        // Marked done only after the response is filled in, so a finished transfer is never seen
        // with an empty result.
        t->MarkDone();
        return t;
    }
    std::string lastUrl;
};

TEST_F(NetworkManagerTest, FinishedTransferStillCallsBackInTheNextFrame) {
    InstantClient client;
    HttpClient::SetDefault(&client);
    TextResult r;
    NetworkManager::Instance().Get("http://127.0.0.1:1/instant", r.Callback());
    // The default is put back right after the call, because client is a local. It also shows that
    // the manager picks its client when it sends and not when it collects the answer.
    HttpClient::SetDefault(nullptr);
    EXPECT_EQ(client.lastUrl, "http://127.0.0.1:1/instant");
    // The transfer was finished before Get returned, and the callback must still wait for a frame.
    EXPECT_EQ(r.calls, 0);
    StepFrames(1);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.text, "instant");
}

// Headless runs send nothing: the offline client fails every request before it leaves,
// even to a server that is listening.
TEST_F(NetworkManagerTest, OfflineClientFailsEveryRequestWithoutSendingIt) {
    OfflineHttpClient offline;
    HttpClient::SetDefault(&offline);
    TextResult r;
    // The address belongs to a running server that would answer 200, so the failure can only come
    // from the client.
    NetworkManager::Instance().Get(server.Url("/status/200"), r.Callback());
    HttpClient::SetDefault(nullptr);
    // One frame is enough, as the transfer never waits for the network.
    StepFrames(1);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.flag);
    EXPECT_EQ(r.text, OfflineHttpClient::OFFLINE_ERROR);
}

TEST(NetworkManagerClientTest, DestroyedClientEndsOpenTransfersAsAbortedWithoutWaiting) {
    Gate gate;
    std::atomic<bool> arrived{false};
    LoopbackServer server;
    server.http().Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
        arrived = true;
        gate.Wait(GATE_LIMIT);
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.Start());

    // Declared outside the block so that the transfer outlives its client and can be examined
    // afterwards.
    std::shared_ptr<HttpTransfer> transfer;
    Clock::time_point closing;
    {
        CurlHttpClient client;
        HttpRequest request;
        request.url = server.Url("/hold");
        transfer = client.Send(std::move(request));
        // Closing must hit a transfer that is really in progress, so the test waits until the
        // server has the request, but for three seconds at most.
        const auto end = Clock::now() + 3s;
        while (!arrived && Clock::now() < end) std::this_thread::sleep_for(1ms);
        // Taken just before the block ends, so the time measured is that of the client's
        // destructor.
        closing = Clock::now();
    }
    const auto closeTime = Clock::now() - closing;
    // Opened only after the time has been taken: the server could not have answered while the
    // client was closing. It also lets the handler finish when a later check fails.
    gate.Open();
    EXPECT_TRUE(arrived);
    // Well below GATE_LIMIT, so a destructor that waited for the held answer would be noticed.
    EXPECT_LT(closeTime, 2s);
    // The response is read next and is complete only once the transfer is done, so an open one has
    // to end the test here.
    ASSERT_TRUE(transfer->done());
    EXPECT_EQ(transfer->response().outcome, HttpOutcome::TransportFailure);
    EXPECT_EQ(transfer->response().error, "Request aborted");
}

}  // namespace
