/*
 * Imports the remote config and the ad inventory into the database, then answers requests from
 * memory copies that are refilled from it. Prepare does the first import and loads all three
 * copies; after that each getter first looks for a changed file, then asks its cache, which falls
 * back to a ConfigStore load. A changed file is stored before it is served, so a failed store
 * leaves the old values in force. Pictures have a second path: the cached index gives the current
 * digest for a name, and the bytes are held in a separate least-recently-used cache limited by
 * size.
 */
#include "ConfigCache.h"

#include "platform/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ConfigCache::ConfigCache(ConfigStore& store, RemoteConfigFile& config, bool configGiven, AdInventory& ads, bool adsGiven,
                         std::chrono::milliseconds cacheTime, std::size_t pictureBudget)
    : _store(store),
      _configFile(config),
      _adsFolder(ads),
      _configGiven(configGiven),
      _adsGiven(adsGiven),
      _cacheTime(cacheTime),
      _pictureBudget(pictureBudget),
      _config("remote config", cacheTime),
      _creatives("ad inventory", cacheTime),
      _pictureIndex("ad picture list", cacheTime) {}

// Returns true when the database holds a config afterwards, whether this call stored it or found
// one there. The comma expressions set failure and still return false, so the caller can return
// failure directly.
bool ConfigCache::ImportConfig(bool onlyIfEmpty, std::string& error, Start& failure) {
    std::string json;
    if (!_configFile.Read(json, error)) return failure = Start::BadFile, false;
    switch (_store.ImportRemoteConfig(json, _configFile.path(), onlyIfEmpty)) {
        case ConfigStore::Import::Done: Log::Info("pelmora-server: remote config from %s stored", _configFile.path().c_str()); break;
        case ConfigStore::Import::AlreadyThere: break;
        case ConfigStore::Import::Failed:
            error = "cannot store the remote config in the database";
            return failure = Start::DatabaseFailed, false;
    }
    return true;
}

// Works like ImportConfig: AlreadyThere is a success, and the contents read from the folder are
// then dropped in favour of the stored ones.
bool ConfigCache::ImportAds(bool onlyIfEmpty, std::string& error, Start& failure) {
    AdInventory::Contents contents;
    if (!_adsFolder.Read(contents, error)) return failure = Start::BadFile, false;
    switch (_store.ImportInventory(contents, _adsFolder.dir(), onlyIfEmpty)) {
        case ConfigStore::Import::Done:
            Log::Info("pelmora-server: %zu house creatives and %zu pictures from %s stored", contents.creatives.size(),
                      contents.pictures.size(), _adsFolder.dir().c_str());
            break;
        case ConfigStore::Import::AlreadyThere: break;
        case ConfigStore::Import::Failed:
            error = "cannot store the ad inventory in the database";
            return failure = Start::DatabaseFailed, false;
    }
    return true;
}

// Both halves run under their watch locks, config first and ads second, each released before the
// next is taken.
ConfigCache::Start ConfigCache::Prepare(std::string& error) {
    Start failure = Start::Ready;
    bool imported = false;
    {
        std::lock_guard<std::mutex> guard(_configWatch.lock);
        if (_configGiven) {
            _configFile.Changed();  // what is read now is the state later changes are told from
            if (!ImportConfig(false, error, failure)) return failure;
        } else {
            // This check spares reading the default file when the database is already filled. Two
            // replicas may both see an empty database here; the one that inserts second gets
            // AlreadyThere from the import and carries on with the first one's values.
            if (!_store.Imported(ConfigStore::REMOTE_CONFIG, imported, error)) return Start::DatabaseFailed;
            if (!imported && !ImportConfig(true, error, failure)) return failure;
        }
    }
    {
        std::lock_guard<std::mutex> guard(_adsWatch.lock);
        if (_adsGiven) {
            _adsFolder.Changed();
            if (!ImportAds(false, error, failure)) return failure;
        } else {
            if (!_store.Imported(ConfigStore::ADS, imported, error)) return Start::DatabaseFailed;
            if (!imported && !ImportAds(true, error, failure)) return failure;
        }
    }
    std::string json;
    std::vector<AdInventory::Creative> creatives;
    PictureIndex index;
    // Loaded back even right after an import, so the first copies have passed the same checks as
    // later refills.
    if (!_store.LoadRemoteConfig(json, error) || !_store.LoadInventory(creatives, error) ||
        !_store.LoadPictureIndex(index, error)) {
        return Start::DatabaseFailed;
    }
    Log::Info("pelmora-server: serving %zu house creatives and %zu pictures from the database", creatives.size(),
              index.size());
    // The caches are filled only once all three loads have succeeded.
    _config.Put(std::move(json));
    _creatives.Put(std::move(creatives));
    _pictureIndex.Put(std::move(index));
    return Start::Ready;
}

// A fresh change is read at once, even while a retry is waiting. Otherwise only a failed store
// counts: with a cache time of 2000 ms, a failure at second 10 is tried again by the first request
// from second 12 on.
bool ConfigCache::Due(Watch& watch, bool changed) const {
    if (changed) return true;
    return watch.pending && Clock::now() >= watch.retryAt;
}

void ConfigCache::CheckConfigFile() {
    if (!_configGiven) return;
    // A request that finds the lock taken does not wait; it goes on with the cached value while
    // the other one does the work.
    std::unique_lock<std::mutex> guard(_configWatch.lock, std::try_to_lock);
    if (!guard.owns_lock() || !Due(_configWatch, _configFile.Changed())) return;
    std::string json, error;
    // Cleared before the read, so a file that does not parse is not read again until it changes
    // once more.
    _configWatch.pending = false;
    if (!_configFile.Read(json, error)) {
        Log::Error("pelmora-server: %s; keeping the last good remote config", error.c_str());
        return;
    }
    // With onlyIfEmpty false, Mark never reports AlreadyThere, so anything but Done is a database
    // failure.
    if (_store.ImportRemoteConfig(json, _configFile.path(), false) != ConfigStore::Import::Done) {
        // Tried again after a cache time, not on every request.
        Log::Error("pelmora-server: the changed remote config could not be stored; trying again shortly");
        _configWatch.pending = true;
        _configWatch.retryAt = Clock::now() + _cacheTime;
        return;
    }
    Log::Info("pelmora-server: remote config re-read");
    _config.Put(std::move(json));
}

void ConfigCache::CheckAdsFolder() {
    if (!_adsGiven) return;
    std::unique_lock<std::mutex> guard(_adsWatch.lock, std::try_to_lock);
    if (!guard.owns_lock() || !Due(_adsWatch, _adsFolder.Changed())) return;
    AdInventory::Contents contents;
    std::string error;
    _adsWatch.pending = false;
    if (!_adsFolder.Read(contents, error)) {
        Log::Error("pelmora-server: %s; keeping the previous inventory", error.c_str());
        return;
    }
    if (_store.ImportInventory(contents, _adsFolder.dir(), false) != ConfigStore::Import::Done) {
        Log::Error("pelmora-server: the changed inventory could not be stored; trying again shortly");
        _adsWatch.pending = true;
        _adsWatch.retryAt = Clock::now() + _cacheTime;
        return;
    }
    // Logged before the move below, which takes the creatives out of contents.
    Log::Info("pelmora-server: inventory re-read: %zu house creatives", contents.creatives.size());
    _creatives.Put(std::move(contents.creatives));
    // The contents carry no digests, so the index cannot be put directly and is reloaded on its
    // next use.
    _pictureIndex.Expire();
}

ConfigCache::Json ConfigCache::RemoteConfig() {
    CheckConfigFile();
    Json json = _config.Get([this](std::string& out, std::string& error) { return _store.LoadRemoteConfig(out, error); });
    // Without a usable copy callers still get a valid empty object, never null.
    return json ? json : std::make_shared<const std::string>("{}");
}

AdInventory::List ConfigCache::Creatives() {
    CheckAdsFolder();
    AdInventory::List list = _creatives.Get(
        [this](std::vector<AdInventory::Creative>& out, std::string& error) { return _store.LoadInventory(out, error); });
    return list ? list : std::make_shared<const std::vector<AdInventory::Creative>>();
}

ConfigCache::PicturePtr ConfigCache::Picture(const std::string& name) {
    if (!AdInventory::IsPlainName(name)) return nullptr;
    CheckAdsFolder();
    const auto index =
        _pictureIndex.Get([this](PictureIndex& out, std::string& error) { return _store.LoadPictureIndex(out, error); });
    if (!index) return nullptr;
    const auto listed = index->find(name);
    if (listed == index->end()) return nullptr;
    const std::string& digest = listed->second.digest;
    // Holds an outdated copy, to be served only if the database cannot deliver the new one.
    PicturePtr stale;
    {
        std::lock_guard<std::mutex> guard(_picturesLock);
        const auto it = _pictures.find(name);
        if (it != _pictures.end()) {
            // splice moves the node to the front without invalidating the iterator stored in the
            // entry.
            _pictureUse.splice(_pictureUse.begin(), _pictureUse, it->second.use);
            if (it->second.digest == digest) return it->second.picture;
            stale = it->second.picture;
        }
    }
    AdInventory::Picture picture;
    std::string storedDigest, error;
    bool found = false;
    // Runs without _picturesLock, so a slow read does not hold up requests for cached pictures.
    // Two threads may load the same picture; Keep then replaces the first copy.
    const bool read = _store.LoadPicture(name, picture, storedDigest, found, error);
    {
        std::lock_guard<std::mutex> guard(_picturesLock);
        if (!read) {
            // Only the first failure in a row is logged; a successful read re-arms the message.
            if (!_picturesFailing) {
                Log::Error("pelmora-server: cannot read picture %s from the database (%s)", name.c_str(), error.c_str());
            }
            _picturesFailing = true;
            return stale;
        }
        _picturesFailing = false;
    }
    if (!found) return nullptr;
    auto shared = std::make_shared<const AdInventory::Picture>(std::move(picture));
    // Kept under the digest read together with the bytes, not the index's, since the row may have
    // changed after the index was loaded.
    Keep(name, storedDigest, shared);
    return shared;
}

// An old entry under this name goes first and gives its bytes back, so a replacement is not
// counted twice.
void ConfigCache::Keep(const std::string& name, const std::string& digest, PicturePtr picture) {
    std::lock_guard<std::mutex> guard(_picturesLock);
    const auto old = _pictures.find(name);
    if (old != _pictures.end()) {
        _pictureBytes -= old->second.picture->bytes.size();
        _pictureUse.erase(old->second.use);
        _pictures.erase(old);
    }
    const std::size_t size = picture->bytes.size();
    // A picture larger than the whole budget is served but not kept; otherwise the least
    // recently served make room.
    if (size > _pictureBudget) return;
    // With a 64 MiB budget, 60 MiB held and a new picture of 10 MiB, entries leave from the back
    // until at most 54 MiB remain. The loop can always make room, because size alone fits the
    // budget.
    while (!_pictureUse.empty() && _pictureBytes + size > _pictureBudget) {
        const auto victim = _pictures.find(_pictureUse.back());
        _pictureBytes -= victim->second.picture->bytes.size();
        _pictures.erase(victim);
        _pictureUse.pop_back();
    }
    _pictureUse.push_front(name);
    // Needs the push_front above, as the entry remembers its place in the list through begin().
    _pictures[name] = {digest, std::move(picture), _pictureUse.begin()};
    _pictureBytes += size;
}
