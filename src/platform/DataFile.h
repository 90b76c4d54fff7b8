// A JSON data file from assets/ (tuning values, curves, the level table), read field by
// field with validation. Scene assembly loads the files and reads its settings from them;
// every problem is collected with the file and field named, and the app reports them all
// at once and stops, so a bad asset never runs as a silent zero.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/MathTypes.h"

class FloatCurve;

class DataFile {
public:
    // A position in the file: an object, an array or a value, with its field path for
    // messages. A cheap view; valid while its DataFile lives and is not reloaded. A node
    // reached through a failed lookup is invalid: its reads fail without adding further
    // errors, so one missing object yields one message, not one per field.
    //
    // Field names are paths relative to the node: "speed.max", "levels[2].count", "[0]".
    // Every Read records an error and returns false when the field is missing or has the
    // wrong type, and then leaves out unchanged.
    class Node {
    public:
        bool valid() const { return _value != nullptr; }
        // The path from the top of the file ("levels[2]"); empty for the top itself.
        const std::string& path() const { return _path; }

        bool Has(std::string_view field) const;   // never records an error
        Node Object(std::string_view field) const;  // must be an object
        Node Array(std::string_view field) const;   // must be an array
        int size() const;                           // elements or members; 0 if invalid
        bool IsObject() const;
        // The keys of this object in file order; empty if it is not one.
        std::vector<std::string> MemberNames() const;
        Node At(int index) const;                   // element of this array

        // A whole number; 3.0 is taken as 3, 1.5 and out-of-range values are errors.
        bool Read(std::string_view field, int& out) const;
        // Any finite number that fits a float.
        bool Read(std::string_view field, float& out) const;
        // true or false only, not 0/1.
        bool Read(std::string_view field, bool& out) const;
        bool Read(std::string_view field, std::string& out) const;
        // A text that must not appear in messages: a wrong type is reported without it.
        bool ReadSecret(std::string_view field, std::string& out) const;
        // [x, y] and [x, y, z].
        bool Read(std::string_view field, Vector2& out) const;
        bool Read(std::string_view field, Vector3& out) const;
        // "#RRGGBB", "#RRGGBBAA", or [r, g, b] / [r, g, b, a] with components in [0, 1].
        bool Read(std::string_view field, Color& out) const;
        // Arrays of the above; out is replaced only when every element is good.
        bool Read(std::string_view field, std::vector<int>& out) const;
        bool Read(std::string_view field, std::vector<float>& out) const;
        bool Read(std::string_view field, std::vector<bool>& out) const;
        bool Read(std::string_view field, std::vector<std::string>& out) const;
        bool Read(std::string_view field, std::vector<Vector2>& out) const;
        bool Read(std::string_view field, std::vector<Vector3>& out) const;
        bool Read(std::string_view field, std::vector<Color>& out) const;
        // Key frames: an array of {"time", "value", "inTangent", "outTangent"}.
        bool Read(std::string_view field, FloatCurve& out) const;

        // Records a problem the caller found in a field ("must be positive"), in the same
        // form as the reader's own: "<file>: field '<path>' <problem>".
        void AddError(std::string_view field, std::string_view problem) const;

    private:
        friend class DataFile;
        Node(DataFile* file, const nlohmann::json* value, std::string path)
            : _file(file), _value(value), _path(std::move(path)) {}
        const nlohmann::json* Find(std::string_view field, std::string& fullPath, bool reportMissing) const;
        template <typename T>
        bool ReadField(std::string_view field, T& out) const;

        DataFile* _file = nullptr;
        const nlohmann::json* _value = nullptr;
        std::string _path;
    };

    DataFile();
    ~DataFile();
    DataFile(DataFile&&) noexcept;
    DataFile& operator=(DataFile&&) noexcept;

    // For a file that holds secrets: parse errors name the line and column but quote
    // none of the text (read its fields with ReadSecret). Set before Load.
    void HideTextInErrors() { _hideText = true; }

    // Reads and parses the file; the path is the name used in messages. False (with the
    // error recorded) when it cannot be read or is not JSON. Clears earlier errors.
    bool Load(const std::string& path);
    // The same from text in memory, with name standing for the file in messages.
    bool Parse(std::string_view text, std::string name);

    // Parses JSON text without throwing, for every reader of outside JSON. On failure
    // false with error ("not valid JSON: ...") naming the line and column, and for a
    // number too large for a double also the field that holds it; out is untouched then.
    // hideText leaves out the quoted text the parser stopped at.
    static bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error, bool hideText = false);

    Node root();
    // Shorthands for root().
    bool Has(std::string_view field) { return root().Has(field); }
    Node Object(std::string_view field) { return root().Object(field); }
    Node Array(std::string_view field) { return root().Array(field); }
    template <typename T>
    bool Read(std::string_view field, T& out) {
        return root().Read(field, out);
    }
    void AddError(std::string_view field, std::string_view problem) { root().AddError(field, problem); }

    bool ok() const { return _errors.empty(); }
    // Each entry is one line naming the file: "assets/player.json: field 'speed.max' is missing".
    const std::vector<std::string>& errors() const { return _errors; }
    const std::string& name() const { return _name; }

    // The message the app shows before exiting with a failure status; empty when there
    // are no errors. The static form joins the errors of several files.
    std::string FormatErrors() const { return FormatErrors(_errors); }
    static std::string FormatErrors(const std::vector<std::string>& errors);

    // The assets folder: the folder set here if any, else $PELMORA_ASSETS if set, else
    // the source tree's assets/. An empty path clears the setting.
    static std::string AssetsFolder();
    static void SetAssetsFolder(std::string folder);
    // AssetsFolder() + "/" + name.
    static std::string AssetPath(std::string_view name);

private:
    void AddFileError(std::string_view problem);
    void AddFieldError(const std::string& path, std::string_view problem);

    std::string _name;
    std::unique_ptr<nlohmann::json> _root;
    std::vector<std::string> _errors;
    bool _hideText = false;
};
