// The persistent key-value settings store. (stub)
#pragma once

#include <string>

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
};

class MemorySettingsStore : public ISettingsStore {};
