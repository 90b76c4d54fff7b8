// The persistent key-value settings store the game keeps its progress and switches in
// (ints, floats and texts by key). Components reach it through Scene::settings();
// the app hands the scene a SqliteSettingsStore, tests use MemorySettingsStore.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Values are typed: a key holds an int, a float or a text, whichever was set last.
// Reading a key as another type than it holds returns the default, exactly as if the
// key were absent (GetFloat of an int key gives the default, not the int converted);
// HasKey is true whatever the type. Booleans are ints, 1 for true; callers decide how
// to read them. Stores are used from the main thread only.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    // Deleting an absent key does nothing.
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // Makes room for a key the game writes during play, so that its first write there
    // allocates nothing. The key stays absent (HasKey false, reads give the default).
    virtual void Reserve(std::string_view key) { (void)key; }
};

// Keeps everything in memory for the life of the object; nothing survives it. Also the
// read cache behind SqliteSettingsStore, so both stores share one set of semantics.
class MemorySettingsStore : public ISettingsStore {
public:
    // None: reserved room, no value.
    enum class Kind { None, Int, Float, Text };
    struct Value {
        Kind kind = Kind::None;
        int intValue = 0;
        float floatValue = 0.0f;
        std::string text;
    };

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Reserve(std::string_view key) override;

    // Keys that hold a value.
    int count() const;

private:
    const Value* Find(std::string_view key, Kind kind) const;
    Value& Slot(std::string_view key);

    std::map<std::string, Value, std::less<>> _values;
};
