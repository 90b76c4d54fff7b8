// The game's one door to HTTP: every call starts one independent request on the
// platform's HTTP client and reports its outcome once, on the main thread, through the
// caller's callback. Reached through Instance(); the statistics reporter and the
// leaderboard client are its callers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/DataFile.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/InplaceFunction.h"

// Contract shared by every operation:
//  - It returns at once; the callback runs later inside a frame step (the sequence step),
//    exactly once, or never if the host object is destroyed first. Requests in flight
//    together call back in the order they finish (those finishing between the same two
//    frames in the order they were started).
//  - A null callback is allowed: the request is still sent and its outcome dropped.
//  - Failures are never raised; they come through the callback. Transport failures carry
//    the client's text ("Couldn't connect to server", "Timeout was reached"), HTTP errors
//    (status 400 and above) the status line ("HTTP/1.1 404 Not Found").
//  - Text operations pass a success flag; the others pass a failure flag.
//  - Answers are capped (HttpRequest: 4 MiB, 16 MiB for pictures and sounds); a longer
//    one is a transport failure ("Answer larger than N bytes; refused").
//  - Nothing is retried, queued or cached, and no header is added.
//  - A text GET, and a one-field form POST, reuse a finished transfer and its storage, so
//    a steady flow of them (the statistics, the score uploads) allocates nothing on the
//    main thread once the pool has settled.
class NetworkManager : public Component {
public:
    // success; text is the body on success, else the error.
    using TextCallback = std::function<void(bool success, const std::string& text)>;
    // failed; error is empty on success; bytes are empty on failure.
    using BytesCallback =
        std::function<void(bool failed, const std::string& error, const std::vector<std::uint8_t>& bytes)>;
    // failed; error as above; the decoded object is null on failure.
    using TextureCallback = std::function<void(bool failed, const std::string& error, std::shared_ptr<Image> texture)>;
    using AssetBundleCallback =
        std::function<void(bool failed, const std::string& error, std::shared_ptr<DataFile> package)>;
    using AudioClipCallback =
        std::function<void(bool failed, const std::string& error, std::shared_ptr<AudioClip> clip)>;
    using UploadCallback = std::function<void(bool failed)>;
    // The whole response: its outcome class, status, body and error text.
    using ResponseCallback = std::function<void(const HttpResponse& response)>;
    using FormFields = std::vector<std::pair<std::string, std::string>>;  // name, value

    static constexpr const char* HOST_OBJECT_NAME = "NetworkManager";
    static constexpr long FORM_POST_TIMEOUT_MS = 5000;

    // The live manager, or null before the first Instance() and after its host is gone.
    static NetworkManager* instance;
    // The manager; when there is none, or its host object has been destroyed, makes a
    // host object "NetworkManager" in Scene::Current() with a new manager on it. A scene
    // must exist. Main thread.
    static NetworkManager& Instance();

    // GET; logs the body or the error to the debug log.
    void Get(const std::string& url, TextCallback actionResult = nullptr);
    // POST of formData as application/x-www-form-urlencoded: "name=" + UrlEscape(value)
    // joined by "&". A silent server becomes a transport failure after 5 seconds.
    void Post(const std::string& serverURL, const FormFields& formData, TextCallback actionResult = nullptr);
    // The form POST above, answering with the whole response, for callers that report
    // how a request ended.
    void PostForm(const std::string& serverURL, const FormFields& formData, ResponseCallback result);
    // The same with one field, in a reused transfer like a text GET's, so a steady flow of
    // them (the score uploads) allocates nothing on the main thread once the pool has
    // settled. A callback small enough for std::function's inline room keeps it so.
    void PostForm(std::string_view serverURL, std::string_view name, std::string_view value, ResponseCallback result);
    // POST of the sections as multipart/form-data; no time-out.
    void Post(const std::string& serverURL, const std::vector<MultipartSection>& lstformData,
              TextCallback actionResult = nullptr);
    // GET with the body as bytes.
    void GetBytes(const std::string& url, BytesCallback actionResult = nullptr);
    // GET with the body decoded as a picture; a body that does not decode is a failure.
    void GetTexture(const std::string& url, TextureCallback actionResult = nullptr);
    // GET of a downloadable package: on this platform a JSON data file, parsed with
    // DataFile::Parse (named after the URL); a body that does not parse is a failure.
    void GetAssetBundle(const std::string& url, AssetBundleCallback actionResult = nullptr);
    // GET with the body decoded as audio of audioType; unsupported types fail.
    void GetAudioClip(const std::string& url, AudioClipCallback actionResult = nullptr,
                      AudioType audioType = AudioType::Wav);
    // PUT of contentBytes unchanged, with no content type.
    void UploadByPut(const std::string& url, const std::vector<std::uint8_t>& contentBytes,
                     UploadCallback actionResult = nullptr);

    ~NetworkManager() override;

private:
    // Inline, so that wrapping the caller's callback does not allocate.
    using Deliver = InplaceFunction<void(const HttpResponse&), 64>;
    // Sends the request and starts the sequence that waits for it and then delivers.
    void Send(HttpRequest request, Deliver deliver);
    // A text GET in a reused transfer. Only texts: a picture's body would keep its
    // megabytes in the pool.
    void SendGet(const std::string& url, Deliver deliver);
    // A finished transfer nobody else holds any more, emptied; else a new one, kept.
    std::shared_ptr<HttpTransfer>& SpareTransfer();
    Sequence Await(std::shared_ptr<HttpTransfer> transfer, Deliver deliver);

    std::vector<std::shared_ptr<HttpTransfer>> _transfers;  // every text GET transfer made
};
