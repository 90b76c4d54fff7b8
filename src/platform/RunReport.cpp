/*
 * Builds a JSON report in memory and renders it on request. Num, Int, Str and Bool turn a value
 * into JSON text at once, so the rest only joins finished pieces: Add keeps events in call order,
 * and ToJson writes the header fields, the summary and then the events, leaving the report
 * unchanged. A Field's json goes out verbatim, so one filled by hand must already hold valid JSON.
 */
#include "platform/RunReport.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Puts a comma before every field, so it may only follow a member already written; in ToJson that
// is the event's kind.
void AppendFields(std::string& out, const std::vector<RunReport::Field>& fields) {
    for (const auto& f : fields) {
        out += ", ";
        out += Quote(f.key);
        out += ": ";
        out += f.json;
    }
}

}  // namespace

RunReport::Field RunReport::Num(std::string_view key, double v) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(v)) return {std::string(key), "null"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    // "-0.0000" and "0.0000" must not differ between runs that round to zero.
    std::string s = buf;
    if (s == "-0.0000") s = "0.0000";
    return {std::string(key), s};
}
RunReport::Field RunReport::Int(std::string_view key, long long v) { return {std::string(key), std::to_string(v)}; }
RunReport::Field RunReport::Str(std::string_view key, std::string_view v) { return {std::string(key), Quote(v)}; }
RunReport::Field RunReport::Bool(std::string_view key, bool v) { return {std::string(key), v ? "true" : "false"}; }

void RunReport::Add(int frame, std::string_view kind, std::vector<Field> fields) {
    _events.push_back(Entry{frame, std::string(kind), std::move(fields)});
}

int RunReport::CountOf(std::string_view kind) const {
    int n = 0;
    for (const auto& e : _events) n += e.kind == kind ? 1 : 0;
    return n;
}

std::string RunReport::ToJson(std::vector<Field> header) const {
    std::string out = "{";
    bool first = true;
    for (const auto& f : header) {
        out += first ? "" : ", ";
        first = false;
        out += Quote(f.key) + ": " + f.json;
    }
    // An empty header leaves nothing before the summary, where a comma would be invalid.
    out += first ? "" : ",";
    out += "\n  \"summary\": {";
    for (std::size_t i = 0; i < _summary.size(); ++i) {
        out += (i ? ", " : "") + Quote(_summary[i].key) + ": " + _summary[i].json;
    }
    out += "},\n  \"events\": [";
    for (std::size_t i = 0; i < _events.size(); ++i) {
        const Entry& e = _events[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"frame\": " + std::to_string(e.frame) + ", \"kind\": " + Quote(e.kind);
        AppendFields(out, e.fields);
        out += "}";
    }
    out += _events.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
