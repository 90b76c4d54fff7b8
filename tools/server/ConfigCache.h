// What every request of a replica reads: the remote configuration, the house creatives and
// their pictures, from ConfigStore through short caches, so an operator's change reaches
// every replica within CACHE_TIME. Files given on the command line are imported at start
// and whenever they change (a bad edit changes nothing); without them the database's copy
// is served, and an empty database gets the shipped defaults. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AdInventory.h"
#include "ConfigStore.h"
#include "RemoteConfigFile.h"
#include "ShortCache.h"

class ConfigCache {
public:
    static constexpr std::chrono::milliseconds CACHE_TIME{2000};
    // Picture bytes kept in memory at most (each picture is at most 16 MiB).
    static constexpr std::size_t MAX_CACHED_PICTURE_BYTES = std::size_t{64} << 20;

    using Json = std::shared_ptr<const std::string>;
    using PicturePtr = std::shared_ptr<const AdInventory::Picture>;

    // The file and folder are imported and watched when given (on the command line);
    // otherwise they are the shipped defaults, imported only into a database holding none.
    // None is owned; all must outlive the cache.
    ConfigCache(ConfigStore& store, RemoteConfigFile& config, bool configGiven, AdInventory& ads, bool adsGiven,
                std::chrono::milliseconds cacheTime = CACHE_TIME,
                std::size_t pictureBudget = MAX_CACHED_PICTURE_BYTES);

    enum class Start { Ready, BadFile, DatabaseFailed };
    // Imports as above and reads the first copies; why in error otherwise.
    Start Prepare(std::string& error);

    // The values served at /config, compact JSON.
    Json RemoteConfig();
    // The creatives in force.
    AdInventory::List Creatives();
    // A stored picture by plain name; null when there is none.
    PicturePtr Picture(const std::string& name);

private:
    using PictureIndex = std::map<std::string, ConfigStore::PictureInfo>;
    struct CachedPicture {
        std::string digest;
        PicturePtr picture;
        std::list<std::string>::iterator use;  // place in _pictureUse, most recent first
    };
    // A watched file's state between requests.
    struct Watch {
        std::mutex lock;  // held by the one request that looks; others go on
        bool pending = false;  // changed but not stored yet (the database failed)
        std::chrono::steady_clock::time_point retryAt{};
    };

    void CheckConfigFile();
    void CheckAdsFolder();
    // True when the file should be read now (it changed, or a failed store is due again).
    bool Due(Watch& watch, bool changed) const;
    bool ImportConfig(bool onlyIfEmpty, std::string& error, Start& failure);
    bool ImportAds(bool onlyIfEmpty, std::string& error, Start& failure);
    void Keep(const std::string& name, const std::string& digest, PicturePtr picture);

    ConfigStore& _store;
    RemoteConfigFile& _configFile;
    AdInventory& _adsFolder;
    const bool _configGiven, _adsGiven;
    const std::chrono::milliseconds _cacheTime;
    const std::size_t _pictureBudget;

    Watch _configWatch, _adsWatch;
    ShortCache<std::string> _config;
    ShortCache<std::vector<AdInventory::Creative>> _creatives;
    ShortCache<PictureIndex> _pictureIndex;

    std::mutex _picturesLock;
    std::map<std::string, CachedPicture> _pictures;
    std::list<std::string> _pictureUse;
    std::size_t _pictureBytes = 0;
    bool _picturesFailing = false;
};
