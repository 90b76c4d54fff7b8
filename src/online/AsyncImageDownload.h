// The picture loader of the leaderboard rows: delivers a picture for an address from the
// memory cache (weak references), the cache file under the data folder or the network,
// and keeps what it downloaded as a file for later runs. One in the scene, reached
// through Instance; PersonItem is its caller. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"

class Texture;

class AsyncImageDownload : public Component {
public:
    // The picture, or null for "no picture". Called at most once per request.
    using Action = std::function<void(std::shared_ptr<Texture> picture)>;

    static constexpr const char* CACHE_FOLDER = "/ImageCache/";
    static constexpr float DOWNLOAD_WAIT = 0.008f;  // seconds, unscaled
    // Larger pictures are refused and never cached: a row shows a 128 px avatar.
    static constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{2} << 20;
    static constexpr int MAX_PICTURE_SIDE = 1024;

    // The live loader, set at its creation; null before and after.
    static AsyncImageDownload* Instance;
    // The persistent data folder the cache goes under, read at creation. Empty (headless
    // runs without a data folder, tests): only the memory cache works, no file is touched.
    static std::string persistentDataPath;

    // persistentDataPath + "/ImageCache/", made at creation; empty without a data folder.
    std::string imageCacheRootPath;
    // Cache path to the picture loaded from it; an entry keeps no picture alive.
    std::unordered_map<std::string, std::weak_ptr<Texture>> textureCache;

    // An empty url: a warning, and action is not called. Anything but http(s): a warning
    // and no picture. With needCache a live picture in the memory cache answers at once.
    void SetAsyncImage(const std::string& url, Action action, bool needCache);

    // The same 32-bit value for the same text in every run (FNV-1a).
    static std::int32_t UrlHash(std::string_view url);
    // imageCacheRootPath followed by the decimal hash: never a part of the address.
    std::string CachePath(std::string_view url) const;

    void Awake() override;
    void OnDestroy() override;

private:
    Sequence DownloadImage(std::string url, std::string path, Action action, bool needCache);
    Sequence LoadLocalImage(std::string url, std::string path, Action action, bool needCache);
    void OnDownloaded(const std::string& url, const std::string& path, const Action& action, bool needCache,
                      bool failed, const std::string& error, const std::vector<std::uint8_t>& bytes);
    // The decoded picture, or null (logged) when the bytes are broken, the 8 x 8
    // placeholder or over the caps.
    static std::shared_ptr<Texture> Decode(std::string_view bytes, const std::string& source);
    void Remember(const std::string& path, const std::shared_ptr<Texture>& picture);
    bool HasFileCache() const { return !imageCacheRootPath.empty(); }
};
