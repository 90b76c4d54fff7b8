/*
 * Answers a picture request from the nearest source that has it: a texture still alive in memory,
 * then the cache file, then the network. SetAsyncImage picks the source, LoadLocalImage falls back
 * to DownloadImage when its file is unusable, and OnDownloaded decodes, remembers, delivers and
 * finally writes the file. One path, built from a hash of the address, is both the key in memory
 * and the file name. A memory hit calls back within the request; the other two sources wait
 * DOWNLOAD_WAIT first.
 */
#include "online/AsyncImageDownload.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "online/NetworkManager.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/render/Texture.h"

AsyncImageDownload* AsyncImageDownload::Instance = nullptr;
std::string AsyncImageDownload::persistentDataPath;

namespace {

// Pictures only come from web servers: no file:, data: or other scheme reaches the client.
bool IsWebAddress(std::string_view url) {
    const auto starts = [url](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

std::shared_ptr<Texture> ToTexture(const Image& image) {
    auto texture = std::make_shared<Texture>(image.width(), image.height());
    // std::copy checks no bounds; the texture has to be made with the image's own width and
    // height.
    std::copy(image.pixels().begin(), image.pixels().end(), texture->pixels().begin());
    texture->MarkDirty();
    return texture;
}

}  // namespace

void AsyncImageDownload::Awake() {
    Instance = this;
    // Cleared before anything can return early, so without a usable folder HasFileCache() stays
    // false and no file is read or written.
    imageCacheRootPath.clear();
    if (persistentDataPath.empty()) return;
    const std::string root = persistentDataPath + CACHE_FOLDER;
    std::string error;
    if (!FileSystem::Default().MakeFolders(root, error)) {
        Log::Error("AsyncImageDownload: cannot make the picture cache %s (%s); pictures are kept in memory only",
                   root.c_str(), error.c_str());
        return;
    }
    imageCacheRootPath = root;
}

void AsyncImageDownload::OnDestroy() {
    // A loader destroyed after a newer one has taken over must not clear the newer one's pointer.
    if (Instance == this) Instance = nullptr;
}

std::int32_t AsyncImageDownload::UrlHash(std::string_view url) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : url) {
        h ^= c;
        h *= 16777619u;
    }
    std::int32_t out;
    // Copies the bits, so a hash of 2147483648 or more comes out negative. An empty text leaves
    // the start value 2166136261, which becomes -2128831035.
    std::memcpy(&out, &h, sizeof out);
    return out;
}

std::string AsyncImageDownload::CachePath(std::string_view url) const {
    // Without a file cache the root is empty and the result is the bare number, which still serves
    // as the key of textureCache.
    return imageCacheRootPath + std::to_string(UrlHash(url));
}

void AsyncImageDownload::SetAsyncImage(const std::string& url, Action action, bool needCache) {
    if (url.empty()) {
        Log::Info("AsyncImageDownload: warning: no picture address");
        return;
    }
    if (!IsWebAddress(url)) {
        Log::Info("AsyncImageDownload: warning: %s is not an http(s) address; no picture", url.c_str());
        if (action) action(nullptr);
        return;
    }
    const std::string path = CachePath(url);
    if (needCache) {
        auto found = textureCache.find(path);
        if (found != textureCache.end()) {
            // lock() holds the texture for the length of the callback. An entry whose picture has
            // died is erased, and the request goes on to the file or the network.
            if (std::shared_ptr<Texture> live = found->second.lock()) {
                if (action) action(std::move(live));
                return;
            }
            textureCache.erase(found);
        }
    }
    // needCache governs the memory cache only: a request without it still reads an existing file,
    // and its download is still written to one.
    if (HasFileCache() && FileSystem::Default().Exists(path)) {
        StartSequence(LoadLocalImage(url, path, std::move(action), needCache));
    } else {
        StartSequence(DownloadImage(url, path, std::move(action), needCache));
    }
}

// The texts are taken by value because the sequence resumes after SetAsyncImage has returned, when
// references to its arguments could dangle.
Sequence AsyncImageDownload::DownloadImage(std::string url, std::string path, Action action, bool needCache) {
    co_await WaitForSecondsRealtime{DOWNLOAD_WAIT};
    Ref<AsyncImageDownload> self(this);
    NetworkManager::Instance().GetBytes(
        url, [self, url, path, action = std::move(action), needCache](bool failed, const std::string& error,
                                                                       const std::vector<std::uint8_t>& bytes) {
            // Gone with its scene: nobody is left to show the picture.
            if (AsyncImageDownload* loader = self.Get()) loader->OnDownloaded(url, path, action, needCache, failed, error, bytes);
        });
}

void AsyncImageDownload::OnDownloaded(const std::string& url, const std::string& path, const Action& action,
                                      bool needCache, bool failed, const std::string& error,
                                      const std::vector<std::uint8_t>& bytes) {
    if (failed) {
        Log::Info("AsyncImageDownload: warning: cannot fetch %s: %s", url.c_str(), error.c_str());
        if (action) action(nullptr);
        return;
    }
    if (bytes.size() > MAX_PICTURE_BYTES) {
        Log::Error("AsyncImageDownload: %s is %zu bytes, over the cap of %zu; refused", url.c_str(), bytes.size(),
                   MAX_PICTURE_BYTES);
        if (action) action(nullptr);
        return;
    }
    // A view into bytes, without a copy; it serves both the decoding and the file write, and must
    // not be kept beyond this call.
    const std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::shared_ptr<Texture> picture = Decode(body, url);
    // Returning here also keeps bytes that are no usable picture out of the cache folder.
    if (!picture) {
        if (action) action(nullptr);
        return;
    }
    if (needCache) Remember(path, picture);
    if (action) action(picture);
    // After the callback, so the row shows the picture before the disk is touched.
    if (!HasFileCache()) return;
    std::string writeError;
    // A failed write costs only the file: the picture has been delivered, and a later request can
    // download it again.
    if (!FileSystem::Default().WriteAtomic(path, body, writeError)) {
        Log::Error("AsyncImageDownload: cannot write the cache file %s: %s", path.c_str(), writeError.c_str());
    }
}

Sequence AsyncImageDownload::LoadLocalImage(std::string url, std::string path, Action action, bool needCache) {
    co_await WaitForSecondsRealtime{DOWNLOAD_WAIT};
    IFileSystem& files = FileSystem::Default();
    std::string bytes, error;
    std::shared_ptr<Texture> picture;
    // The same size cap as for downloads. A failed read leaves picture null and takes the same way
    // out as a file that does not decode.
    if (files.ReadAll(path, MAX_PICTURE_BYTES, bytes, error)) {
        picture = Decode(bytes, path);
    } else {
        Log::Error("AsyncImageDownload: cannot read the cache file %s: %s", path.c_str(), error.c_str());
    }
    if (picture) {
        if (needCache) Remember(path, picture);
        if (action) action(std::move(picture));
        co_return;
    }
    // A broken cache file would fail every run: drop it and fetch the picture again now,
    // so the row still gets it.
    files.Delete(path);
    // DownloadImage never turns back to the cache file, so a file that could not be deleted cannot
    // cause a loop.
    StartSequence(DownloadImage(std::move(url), std::move(path), std::move(action), needCache));
}

std::shared_ptr<Texture> AsyncImageDownload::Decode(std::string_view bytes, const std::string& source) {
    std::string error;
    std::shared_ptr<Image> image = Image::Decode(bytes, error);
    if (!image) {
        Log::Error("AsyncImageDownload: %s is no picture: %s", source.c_str(), error.c_str());
        return nullptr;
    }
    // 8 x 8 is what a decoder hands back for data it cannot read.
    if (image->width() == 8 && image->height() == 8) {
        Log::Error("AsyncImageDownload: %s decoded to the 8 x 8 placeholder; not used", source.c_str());
        return nullptr;
    }
    // Both sides are checked: 1024 x 1024 passes, 1025 x 10 is refused.
    if (image->width() > MAX_PICTURE_SIDE || image->height() > MAX_PICTURE_SIDE) {
        Log::Error("AsyncImageDownload: %s is %d x %d, over %d px a side; refused", source.c_str(), image->width(),
                   image->height(), MAX_PICTURE_SIDE);
        return nullptr;
    }
    return ToTexture(*image);
}

void AsyncImageDownload::Remember(const std::string& path, const std::shared_ptr<Texture>& picture) {
    // Entries of pictures nobody shows any more are dropped as new ones come in.
    for (auto it = textureCache.begin(); it != textureCache.end();) {
        // erase returns the next entry; advancing the erased iterator instead would be undefined
        // behaviour.
        it = it->second.expired() ? textureCache.erase(it) : std::next(it);
    }
    textureCache[path] = picture;
}
