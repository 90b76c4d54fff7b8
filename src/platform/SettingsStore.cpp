#include "platform/SettingsStore.h"

const MemorySettingsStore::Value* MemorySettingsStore::Find(std::string_view key, Kind kind) const {
    auto it = _values.find(key);
    if (it == _values.end() || it->second.kind != kind) return nullptr;
    return &it->second;
}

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

bool MemorySettingsStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void MemorySettingsStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it != _values.end()) _values.erase(it);
}

void MemorySettingsStore::DeleteAll() { _values.clear(); }
