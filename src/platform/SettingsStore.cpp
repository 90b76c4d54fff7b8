/*
 * Keeps typed values in one map from key to tagged entry. Reads go through Find, which gives null
 * both for an absent key and for one of another kind, so either way the caller gets its default;
 * writes go through Slot, which makes the entry when needed. An entry of Kind::None is room
 * without a value, left by Reserve or DeleteKey, and counts as absent.
 */
#include "platform/SettingsStore.h"

const MemorySettingsStore::Value* MemorySettingsStore::Find(std::string_view key, Kind kind) const {
    auto it = _values.find(key);
    if (it == _values.end() || it->second.kind != kind) return nullptr;
    return &it->second;
}

// The reference stays valid while other keys are added, since map nodes do not move. A new entry
// is Kind::None until a setter gives it a kind.
MemorySettingsStore::Value& MemorySettingsStore::Slot(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) it = _values.emplace(std::string(key), Value{}).first;
    return it->second;
}

int MemorySettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const Value* v = Find(key, Kind::Int);
    return v ? v->intValue : defaultValue;
}

float MemorySettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const Value* v = Find(key, Kind::Float);
    return v ? v->floatValue : defaultValue;
}

std::string MemorySettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* v = Find(key, Kind::Text);
    return v ? v->text : std::string(defaultValue);
}

void MemorySettingsStore::SetInt(std::string_view key, int value) {
    Value& v = Slot(key);
    v.kind = Kind::Int;
    v.intValue = value;
    // The fields of the other kinds are reset, so a key that changes type carries nothing over.
    v.floatValue = 0.0f;
    v.text.clear();
}

void MemorySettingsStore::SetFloat(std::string_view key, float value) {
    Value& v = Slot(key);
    v.kind = Kind::Float;
    v.intValue = 0;
    v.floatValue = value;
    v.text.clear();
}

void MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
    Value& v = Slot(key);
    v.kind = Kind::Text;
    v.intValue = 0;
    v.floatValue = 0.0f;
    v.text.assign(value);
}

bool MemorySettingsStore::HasKey(std::string_view key) const {
    auto it = _values.find(key);
    return it != _values.end() && it->second.kind != Kind::None;
}

void MemorySettingsStore::DeleteKey(std::string_view key) {
    // The room stays, so a key deleted and written again in play allocates nothing.
    auto it = _values.find(key);
    if (it == _values.end()) return;
    it->second.kind = Kind::None;
    it->second.intValue = 0;
    it->second.floatValue = 0.0f;
    it->second.text.clear();
}

void MemorySettingsStore::Reserve(std::string_view key) { Slot(key); }

int MemorySettingsStore::count() const {
    int n = 0;
    for (const auto& [key, value] : _values) n += value.kind != Kind::None ? 1 : 0;
    return n;
}

// Unlike DeleteKey, this gives up the reserved room too.
void MemorySettingsStore::DeleteAll() { _values.clear(); }
