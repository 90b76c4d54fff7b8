// Machine-readable record of a headless run: components add events (frame, kind and
// fields) and the runner adds a summary. Written as JSON with fixed float precision, so
// the same seed and input give the same bytes. Only headless runs have one; the scene's
// `report` is null otherwise, and recording then costs a null test.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RunReport {
public:
    // A field value already rendered as JSON (number, string or literal).
    struct Field {
        std::string key;
        std::string json;
    };

    static Field Num(std::string_view key, double v);
    static Field Int(std::string_view key, long long v);
    static Field Str(std::string_view key, std::string_view v);
    static Field Bool(std::string_view key, bool v);

    void Add(int frame, std::string_view kind, std::vector<Field> fields = {});
    void SetSummary(std::vector<Field> fields) { _summary = std::move(fields); }
    int eventCount() const { return static_cast<int>(_events.size()); }
    int CountOf(std::string_view kind) const;

    std::string ToJson(std::vector<Field> header) const;

private:
    struct Entry {
        int frame;
        std::string kind;
        std::vector<Field> fields;
    };
    std::vector<Entry> _events;
    std::vector<Field> _summary;
};
