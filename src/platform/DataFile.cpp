/*
 * Reads a JSON file into a tree and gives typed access to it, collecting every problem as a
 * readable line instead of stopping at the first. Load reads the bytes and Parse builds _root;
 * root() then hands out a Node, and each Node resolves field paths through Find and turns values
 * into C++ types through the Convert overloads. Faults go to the owning DataFile's _errors with
 * the file name and field path. A lookup that fails gives an empty Node, on which further lookups
 * fail without adding errors, so one missing object is reported once. The assets folder at the end
 * is process-wide state behind its own mutex.
 */
#include "platform/DataFile.h"

#include "platform/FloatCurve.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::mutex g_assetsMutex;
// Guarded by g_assetsMutex. Empty means that no folder was set, and AssetsFolder then falls back.
std::string g_assetsFolder;

// Describes the value found, for the "got ..." end of a message. Strings are cut after 24 bytes
// and arrays give only their length, so a large value cannot flood the log.
std::string Got(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            return "string \"" + (s.size() > 24 ? s.substr(0, 24) + "..." : s) + "\"";
        }
        case json::value_t::array: return "array of " + std::to_string(v.size());
        case json::value_t::object: return "object";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return v.dump();
        default: return "unsupported value";
    }
}

// Builds the paths shown in messages: "a" and "b" give "a.b", "a" and "[1]" give "a[1]", and an
// empty side leaves the other unchanged.
std::string Join(const std::string& base, std::string_view field) {
    if (base.empty() || field.empty()) return base + std::string(field);
    if (field.front() == '[') return base + std::string(field);
    return base + "." + std::string(field);
}

// Each converter turns one JSON value into T, or says what is wrong with it; subPath
// names an element inside the value when the fault is there ("[1]").
struct Problem {
    // Stays empty when the value as a whole is at fault.
    std::string subPath;
    std::string text;
};

bool Convert(const json& v, int& out, Problem& p) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit
        // number would become -1 and pass the range test.
        const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                                                 : v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
        if (!fits) {
            p.text = "must fit a 32-bit integer, got " + Got(v);
            return false;
        }
        out = static_cast<int>(v.get<std::int64_t>());
        return true;
    }
    if (v.is_number_float()) {
        // JSON has one number type; a writer may well print 3 as 3.0.
        const double d = v.get<double>();
        // 3.0 is accepted as 3. 3.5 falls through to "must be an integer", while 1e10 is whole but
        // too large and gets the 32-bit message below.
        if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
            out = static_cast<int>(d);
            return true;
        }
        if (std::isfinite(d) && d == std::floor(d)) {
            p.text = "must fit a 32-bit integer, got " + Got(v);
            return false;
        }
    }
    p.text = "must be an integer, got " + Got(v);
    return false;
}

bool Convert(const json& v, float& out, Problem& p) {
    if (!v.is_number()) {
        p.text = "must be a number, got " + Got(v);
        return false;
    }
    const double d = v.get<double>();
    // Checked as a double before narrowing: 1e39 is a valid double but lies beyond FLT_MAX, about
    // 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) {
        p.text = "is out of range for a float, got " + Got(v);
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool Convert(const json& v, bool& out, Problem& p) {
    if (!v.is_boolean()) {
        p.text = "must be true or false, got " + Got(v);
        return false;
    }
    out = v.get<bool>();
    return true;
}

bool Convert(const json& v, std::string& out, Problem& p) {
    if (!v.is_string()) {
        p.text = "must be a string, got " + Got(v);
        return false;
    }
    out = v.get<std::string>();
    return true;
}

// Fills n floats from an array of exactly (or, with allowShort, at least minCount) numbers.
bool ConvertNumbers(const json& v, float* out, std::size_t minCount, std::size_t maxCount, const char* shape,
                    Problem& p) {
    // The out array must have room for maxCount floats. Elements the JSON array does not supply
    // keep what the caller put there.
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
        p.text = std::string("must be ") + shape + ", got " + Got(v);
        return false;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A failure here may leave out partly filled, which is why the callers pass a local array
        // and assign their result only on success.
        if (!Convert(v[i], out[i], p)) {
            p.subPath = "[" + std::to_string(i) + "]";
            return false;
        }
    }
    return true;
}

bool Convert(const json& v, Vector2& out, Problem& p) {
    float c[2];
    if (!ConvertNumbers(v, c, 2, 2, "an array of 2 numbers [x, y]", p)) return false;
    out = Vector2(c[0], c[1]);
    return true;
}

bool Convert(const json& v, Vector3& out, Problem& p) {
    float c[3];
    if (!ConvertNumbers(v, c, 3, 3, "an array of 3 numbers [x, y, z]", p)) return false;
    out = Vector3(c[0], c[1], c[2]);
    return true;
}

bool Convert(const json& v, Color& out, Problem& p) {
    static constexpr const char* SHAPE = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1";
    if (v.is_string()) {
        Color c;
        if (!Color::FromHex(v.get_ref<const std::string&>().c_str(), c)) {
            p.text = std::string("must be ") + SHAPE + ", got " + Got(v);
            return false;
        }
        out = c;
        return true;
    }
    // Alpha starts at 1, so [r, g, b] gives an opaque colour.
    float c[4] = {0, 0, 0, 1};
    if (!ConvertNumbers(v, c, 3, 4, SHAPE, p)) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (c[i] < 0.0f || c[i] > 1.0f) {
            p.subPath = "[" + std::to_string(i) + "]";
            // Indexing v by i is within bounds even for three numbers: the default alpha of 1
            // passes the test, so i is 3 here only if the file supplied a fourth number.
            p.text = "must be between 0 and 1, got " + Got(v[i]);
            return false;
        }
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Converts element by element into a local vector, so a bad element leaves out as it was.
template <typename T>
bool Convert(const json& v, std::vector<T>& out, Problem& p) {
    if (!v.is_array()) {
        p.text = "must be an array, got " + Got(v);
        return false;
    }
    std::vector<T> values;
    values.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A separate variable is needed because an element of vector<bool> cannot bind to the
        // bool& that Convert takes.
        T value{};
        if (!Convert(v[i], value, p)) {
            // Puts the outer index before the inner one: a bad y in the fourth Vector2 arrives as
            // "[1]" and leaves as "[3][1]".
            p.subPath = "[" + std::to_string(i) + "]" + p.subPath;
            return false;
        }
        values.push_back(value);
    }
    out = std::move(values);
    return true;
}

// Runs only after a failed parse, for the message: where the parser stopped, and for a
// value it refused (a number too large for a double), the field that held it.
class ParseErrorSax : public nlohmann::json_sax<json> {
public:
    // Keeps only a view, so the text must outlive this object.
    explicit ParseErrorSax(std::string_view text) : _text(text) {}

    std::string message;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        // The object itself counts as an element of an enclosing array, so this must come before
        // its own frame is pushed.
        Value();
        // The index starts at -1 so that the first element moves it to 0.
        _frames.push_back({false, -1, {}});
        return true;
    }
    bool key(string_t& k) override {
        // The key stays until the next one replaces it, so it names the member being read,
        // including while a nested value is open.
        if (!_frames.empty()) _frames.back().key = k;
        return true;
    }
    bool end_object() override { return Pop(); }
    bool start_array(std::size_t) override {
        Value();
        _frames.push_back({true, -1, {}});
        return true;
    }
    bool end_array() override { return Pop(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        const std::size_t tag = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && tag != std::string::npos) what.erase(0, tag + 2);
        // 406 is the library's id for a number that overflows. Its text gives no position, so
        // line, column and field are added here; an ordinary syntax error already names its line
        // and column.
        if (ex.id == 406) {
            // The refused value never reached a callback: it is the next element of an array.
            if (!_frames.empty() && _frames.back().array) ++_frames.back().index;
            const std::string path = Path();
            message = Where(position) + ": " + what + (path.empty() ? "" : " in field '" + path + "'") +
                      " (too large for a number)";
        } else {
            message = what;
        }
        // Returning false ends the parse, so message holds the first error.
        return false;
    }

private:
    struct Frame {
        bool array;
        long index;
        std::string key;
    };

    // Every value passes through here, and only the innermost open array counts it.
    bool Value() {
        if (!_frames.empty() && _frames.back().array) ++_frames.back().index;
        return true;
    }
    bool Pop() {
        if (!_frames.empty()) _frames.pop_back();
        return true;
    }
    // Joins the open frames from the outside in. An object whose first key has not been read adds
    // nothing.
    std::string Path() const {
        std::string path;
        for (const Frame& f : _frames) {
            if (f.array) {
                path += "[" + std::to_string(std::max(f.index, 0L)) + "]";
            } else if (!f.key.empty()) {
                path = Join(path, f.key);
            }
        }
        return path;
    }
    // Lines count from 1. The column is the number of bytes read on that line, so a position just
    // after a line break gives column 0. A position past the end is cut to the text's length.
    std::string Where(std::size_t position) const {
        std::size_t line = 1, column = 0;
        const std::size_t end = std::min(position, _text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (_text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    std::string_view _text;
    std::vector<Frame> _frames;
};

}  // namespace

// --- Node -----------------------------------------------------------------------------

const json* DataFile::Node::Find(std::string_view field, std::string& fullPath, bool reportMissing) const {
    // Set before any return, so callers can use the path in messages even when the lookup fails.
    fullPath = Join(_path, field);
    // An empty Node stays quiet: the failure that produced it has already been reported.
    if (!_value) return nullptr;
    const json* current = _value;
    std::string walked = _path;
    std::size_t i = 0;
    auto badPath = [&]() -> const json* {
        _file->AddFieldError(fullPath, "is not a valid field path");
        return nullptr;
    };
    // Each pass takes one "[index]" or one name. "waves[2].speed" goes through "waves", "[2]" and
    // "speed", with walked growing to match. An empty field skips the loop and gives the node's
    // own value.
    while (i < field.size()) {
        if (field[i] == '[') {
            const std::size_t close = field.find(']', i);
            // Rejects a bracket that is never closed and an empty "[]".
            if (close == std::string_view::npos || close == i + 1) return badPath();
            char* end = nullptr;
            const std::string digits(field.substr(i + 1, close - i - 1));
            const unsigned long index = std::strtoul(digits.c_str(), &end, 10);
            // strtoul would accept "-1" and wrap it to a huge number, so the sign is tested
            // separately. Text left after the digits, as in "[2x]", is refused too.
            if (*end != '\0' || digits[0] == '-') return badPath();
            if (!current->is_array()) {
                // A wrong type is reported at walked, the place where the walk stopped; a missing
                // value is reported under the full path asked for.
                if (reportMissing) _file->AddFieldError(walked, "must be an array, got " + Got(*current));
                return nullptr;
            }
            walked += "[" + digits + "]";
            if (index >= current->size()) {
                if (reportMissing) {
                    _file->AddFieldError(fullPath,
                                         "is missing (the array has " + std::to_string(current->size()) + " elements)");
                }
                return nullptr;
            }
            current = &(*current)[index];
            i = close + 1;
        } else {
            if (field[i] == '.') {
                // A dot must stand between two parts, so ".a" and "a." are refused.
                if (i == 0 || i + 1 >= field.size()) return badPath();
                ++i;
            }
            const std::size_t end = std::min(field.find_first_of(".[", i), field.size());
            // An empty name, as in "a..b", ends up here.
            if (end == i) return badPath();
            const std::string name(field.substr(i, end - i));
            if (!current->is_object()) {
                if (reportMissing) {
                    _file->AddFieldError(walked, "must be an object, got " + Got(*current));
                }
                return nullptr;
            }
            walked = Join(walked, name);
            const auto it = current->find(name);
            if (it == current->end()) {
                if (reportMissing) _file->AddFieldError(fullPath, "is missing");
                return nullptr;
            }
            current = &*it;
            i = end;
        }
    }
    return current;
}

// An absent field or a wrong type on the way is no error here, but a malformed path is still
// recorded. A field that is present with the value null counts as present.
bool DataFile::Node::Has(std::string_view field) const {
    std::string path;
    return Find(field, path, false) != nullptr;
}

// If the field is missing or is no object, the error is recorded and the Node returned is empty
// but keeps its path, so callers can go on reading from it.
DataFile::Node DataFile::Node::Object(std::string_view field) const {
    std::string path;
    const json* v = Find(field, path, true);
    if (v && !v->is_object()) {
        _file->AddFieldError(path, "must be an object, got " + Got(*v));
        v = nullptr;
    }
    return Node(_file, v, path);
}

DataFile::Node DataFile::Node::Array(std::string_view field) const {
    std::string path;
    const json* v = Find(field, path, true);
    if (v && !v->is_array()) {
        _file->AddFieldError(path, "must be an array, got " + Got(*v));
        v = nullptr;
    }
    return Node(_file, v, path);
}

// Counts array elements or object members. An empty Node gives 0, so a loop over an array that
// failed to load simply does not run.
int DataFile::Node::size() const {
    if (!_value || !(_value->is_array() || _value->is_object())) return 0;
    return static_cast<int>(_value->size());
}

// Makes its own type check because the message from Convert would print the value found, for
// example a number in full.
bool DataFile::Node::ReadSecret(std::string_view field, std::string& out) const {
    std::string path;
    const json* v = Find(field, path, true);
    if (!v) return false;
    if (!v->is_string()) {
        _file->AddFieldError(path, "must be a string");  // what it holds stays out of the log
        return false;
    }
    out = v->get<std::string>();
    return true;
}

// Gives an empty list for anything but an object.
std::vector<std::string> DataFile::Node::MemberNames() const {
    std::vector<std::string> names;
    if (_value && _value->is_object()) {
        for (const auto& item : _value->items()) names.push_back(item.key());
    }
    return names;
}

bool DataFile::Node::IsObject() const { return _value && _value->is_object(); }

// An index outside the array is recorded as an error and gives an empty Node, so loops should stop
// at size().
DataFile::Node DataFile::Node::At(int index) const {
    if (index < 0) {
        const std::string path = _path + "[" + std::to_string(index) + "]";
        if (_value) _file->AddFieldError(path, "is not a valid field path");
        return Node(_file, nullptr, path);
    }
    std::string path;
    const json* v = Find("[" + std::to_string(index) + "]", path, true);
    return Node(_file, v, path);
}

// Finds the field, converts it and records any failure. On false, out keeps its earlier value, so
// a default set by the caller survives.
template <typename T>
bool DataFile::Node::ReadField(std::string_view field, T& out) const {
    std::string path;
    const json* v = Find(field, path, true);
    if (!v) return false;
    Problem problem;
    if (!Convert(*v, out, problem)) {
        // The element path is added to the field's: a bad second number in "pos" is reported as
        // 'pos[1]'.
        _file->AddFieldError(path + problem.subPath, problem.text);
        return false;
    }
    return true;
}

// These overloads are the public face of ReadField, which relies on the Convert functions private
// to this file. A new type needs both a Convert and an overload here.
bool DataFile::Node::Read(std::string_view field, int& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, float& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, bool& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::string& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, Vector2& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, Vector3& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, Color& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<int>& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<float>& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<bool>& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<std::string>& out) const {
    return ReadField(field, out);
}
bool DataFile::Node::Read(std::string_view field, std::vector<Vector2>& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<Vector3>& out) const { return ReadField(field, out); }
bool DataFile::Node::Read(std::string_view field, std::vector<Color>& out) const { return ReadField(field, out); }

// Curves have their own reader, which explains a fault in one text without an element path, so
// this does not go through ReadField.
bool DataFile::Node::Read(std::string_view field, FloatCurve& out) const {
    std::string path;
    const json* v = Find(field, path, true);
    if (!v) return false;
    std::string problem;
    if (!FloatCurve::FromJson(*v, out, problem)) {
        _file->AddFieldError(path, "is not a curve: " + problem);
        return false;
    }
    return true;
}

// For rules that the caller checks itself. The field is not looked up, so it may be absent, and
// the problem should continue the sentence "field 'x' ...", as in "must be positive".
void DataFile::Node::AddError(std::string_view field, std::string_view problem) const {
    _file->AddFieldError(Join(_path, field), problem);
}

// --- DataFile -------------------------------------------------------------------------

DataFile::DataFile() = default;
// Defaulted here, where json is a complete type, as deleting _root requires.
DataFile::~DataFile() = default;
DataFile::DataFile(DataFile&&) noexcept = default;
DataFile& DataFile::operator=(DataFile&&) noexcept = default;

bool DataFile::Load(const std::string& path) {
    // The old contents and errors go before the file is opened, so a failed load leaves no earlier
    // data to be read by mistake.
    _name = path;
    _root.reset();
    _errors.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        AddFileError(std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    std::string text;
    char buffer[16384];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        AddFileError(std::string("cannot read: ") + std::strerror(readErrno));
        return false;
    }
    return Parse(text, path);
}

// On failure out is left alone and error gets the message; on success error is cleared.
bool DataFile::ParseJson(std::string_view text, json& out, std::string& error, bool hideText) {
    // Without exceptions: a number too large for a double is an out_of_range error, which
    // the throwing parser would raise past a catch of parse_error.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    // With exceptions off, a failed parse gives a discarded value and no reason, so the text is
    // read a second time to find one.
    if (value.is_discarded()) {
        ParseErrorSax sax(text);
        json::sax_parse(text.begin(), text.end(), &sax);
        std::string message = sax.message.empty() ? std::string("parse error") : sax.message;
        // The parser quotes the text it stopped at; a file of secrets keeps only the place.
        const std::size_t quote = message.find("; last read:");
        if (hideText && quote != std::string::npos) message.erase(quote);
        error = "not valid JSON: " + message;
        return false;
    }
    out = std::move(value);
    error.clear();
    return true;
}

// Replaces the contents and the errors of an earlier Load or Parse. Nodes taken before point into
// the old tree and must not be used again.
bool DataFile::Parse(std::string_view text, std::string name) {
    _name = std::move(name);
    _root.reset();
    _errors.clear();
    json value;
    std::string error;
    if (!ParseJson(text, value, error, _hideText)) {
        AddFileError(error);
        return false;
    }
    _root = std::make_unique<json>(std::move(value));
    return true;
}

// The Node refers to this DataFile and to its tree, so the DataFile must stay alive and in place
// while Nodes are in use. Without a successful parse the Node is empty.
DataFile::Node DataFile::root() { return Node(this, _root.get(), std::string()); }

void DataFile::AddFileError(std::string_view problem) { _errors.push_back(_name + ": " + std::string(problem)); }

void DataFile::AddFieldError(const std::string& path, std::string_view problem) {
    // An empty path means the root value itself, which gives for example "x.json: the top level
    // must be an object, got null".
    if (path.empty()) {
        _errors.push_back(_name + ": the top level " + std::string(problem));
    } else {
        _errors.push_back(_name + ": field '" + path + "' " + std::string(problem));
    }
}

// Gives a count line and then one indented line per error, or an empty string when there are none,
// so the result can be tested directly.
std::string DataFile::FormatErrors(const std::vector<std::string>& errors) {
    if (errors.empty()) return {};
    std::string text = std::to_string(errors.size()) + (errors.size() == 1 ? " problem" : " problems") +
                       " in the data files:\n";
    for (const std::string& e : errors) text += "  " + e + "\n";
    return text;
}

// The folder set by SetAssetsFolder wins, then a non-empty PELMORA_ASSETS, then the source folder
// fixed at build time. The result is a copy made under the lock, so a later change does not affect
// it.
std::string DataFile::AssetsFolder() {
    {
        std::lock_guard<std::mutex> lock(g_assetsMutex);
        if (!g_assetsFolder.empty()) return g_assetsFolder;
    }
    const char* env = std::getenv("PELMORA_ASSETS");
    if (env && env[0] != '\0') return env;
    return PELMORA_SOURCE_DIR "/assets";
}

// An empty folder brings the fallbacks back.
void DataFile::SetAssetsFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(g_assetsMutex);
    g_assetsFolder = std::move(folder);
}

std::string DataFile::AssetPath(std::string_view name) {
    std::string path = AssetsFolder();
    // Adds the slash only if needed: "/data" and "/data/" both give "/data/a.json" for "a.json".
    if (!path.empty() && path.back() != '/') path += '/';
    path.append(name);
    return path;
}
