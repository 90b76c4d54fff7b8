/*
 * Turns the ad server's JSON answer into a checked HouseAdFill and a decoded picture into a
 * texture. Parse works from the outside in: size, JSON shape, fill flag, format and id, then the
 * creative's texts, colours, duration and addresses. It stops at the first failure with a message
 * in error. Values are gathered in a local object, so the caller's fill changes only when
 * everything has passed.
 */
#include "platform/ads/HouseAdFill.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/UrlOpener.h"

namespace {

using nlohmann::json;

// True for empty text as well, so callers check the length themselves.
bool IsHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Newlines are let through so that texts may have several lines.
bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 && c != '\n';
    });
}

bool ParseColour(std::string_view s, Color& out) {
    // The hex check comes before std::stoi, which would throw on text that is not a number.
    if (s.size() != 7 || s[0] != '#' || !IsHex(s.substr(1))) return false;
    auto channel = [&](int i) {
        // Channel i starts at character 1 + 2 * i: in "#ff8000" green is "80", which is 128 / 255,
        // about 0.5.
        return static_cast<float>(std::stoi(std::string(s.substr(static_cast<std::size_t>(1 + 2 * i), 2)), nullptr, 16)) / 255.0f;
    };
    out = Color{channel(0), channel(1), channel(2), 1.0f};
    return true;
}

// A required text field of bounded length without control characters.
bool Text(const json& o, const char* key, std::size_t maxBytes, bool required, std::string& out, std::string& error) {
    const auto it = o.find(key);
    if (it == o.end()) {
        // A missing optional field counts as success and leaves out as it was.
        if (!required) return true;
        error = std::string("creative has no ") + key;
        return false;
    }
    if (!it->is_string()) {
        error = std::string("creative ") + key + " is not a text";
        return false;
    }
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxBytes || HasControl(s)) {
        error = std::string("creative ") + key + " is too long or has control characters";
        return false;
    }
    out = s;
    return true;
}

}  // namespace

bool HouseAdFill::IsKnownFormat(std::string_view format) {
    return format == "interstitial" || format == "rewarded" || format == "banner" || format == "native";
}

std::string HouseAdFill::Resolve(std::string_view reference, std::string_view host) {
    std::string url;
    // A path starting with "//" names its own host, so it must not be joined to the server's.
    if (reference.starts_with("/") && !reference.starts_with("//")) {
        url = "http://" + std::string(host) + std::string(reference);
    } else if (reference.starts_with("http://") || reference.starts_with("https://")) {
        url = std::string(reference);
    } else {
        return {};
    }
    // The joined address is checked, not just the reference: a path within Parse's 2048-byte limit
    // can still be too long once the scheme and host are in front.
    return UrlOpener::IsOpenable(url) ? url : std::string();
}

std::shared_ptr<Texture> HouseAdFill::ToTexture(const Image& image) {
    auto texture = std::make_shared<Texture>(image.width(), image.height());
    texture->pixels() = image.pixels();
    texture->MarkDirty();
    return texture;
}

HouseAdFill::Result HouseAdFill::Parse(std::string_view body, std::string_view expectedFormat, std::string_view host,
                                       HouseAdFill& out, std::string& error) {
    if (body.size() > MAX_ANSWER_BYTES) {
        error = "answer too large";
        return Result::Invalid;
    }
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value, tested
    // next.
    const json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "malformed answer: not a JSON object";
        return Result::Invalid;
    }
    const auto fill = doc.find("fill");
    if (fill == doc.end() || !fill->is_boolean()) {
        error = "malformed answer: no fill flag";
        return Result::Invalid;
    }
    if (!fill->get<bool>()) {
        // No fill is a normal answer with its own result, yet error is set here too, so the caller
        // has a message to pass on.
        error = "No fill";
        return Result::NoFill;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string()) {
        error = "malformed answer: no format";
        return Result::Invalid;
    }
    const auto& formatText = format->get_ref<const std::string&>();
    if (!IsKnownFormat(formatText) || formatText != expectedFormat) {
        // Only the first 32 bytes of the server's text are quoted, which keeps the message short.
        error = "unknown format \"" + formatText.substr(0, 32) + "\" (asked for " + std::string(expectedFormat) + ")";
        return Result::Invalid;
    }
    const auto id = doc.find("id");
    // Emptiness is tested separately because IsHex accepts an empty text.
    if (id == doc.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().size() > 64 || !IsHex(id->get_ref<const std::string&>())) {
        error = "malformed answer: the fill id is not hex";
        return Result::Invalid;
    }
    HouseAdFill f;
    f.id = id->get<std::string>();
    f.format = formatText;
    if (!Text(doc, "adapter", 128, false, f.adapter, error)) {
        error = "malformed answer: bad adapter";
        return Result::Invalid;
    }
    const auto creative = doc.find("creative");
    if (creative == doc.end() || !creative->is_object()) {
        error = "malformed answer: no creative";
        return Result::Invalid;
    }
    const json& c = *creative;
    std::string background, accent, picture, link;
    // The chain stops at the first bad field, whose message is then prefixed below. Only body may
    // be missing; the colours' limit of 7 bytes is the length of "#RRGGBB".
    if (!Text(c, "id", 64, true, f.creativeId, error) || !Text(c, "title", 120, true, f.title, error) ||
        !Text(c, "body", 400, false, f.body, error) || !Text(c, "cta", 40, true, f.cta, error) ||
        !Text(c, "background", 7, true, background, error) || !Text(c, "accent", 7, true, accent, error) ||
        !Text(c, "picture", 2048, true, picture, error) || !Text(c, "link", 2048, true, link, error)) {
        error = "malformed answer: " + error;
        return Result::Invalid;
    }
    if (!ParseColour(background, f.background) || !ParseColour(accent, f.accent)) {
        error = "malformed answer: colours must be #RRGGBB";
        return Result::Invalid;
    }
    const auto duration = c.find("duration");
    // Without a duration the fill keeps its default one.
    if (duration != c.end()) {
        if (!duration->is_number()) {
            error = "malformed answer: duration is not a number";
            return Result::Invalid;
        }
        const double d = duration->get<double>();
        // The range is tested on the double, before narrowing to float; a value outside it is
        // refused, not clamped.
        if (!std::isfinite(d) || d < MIN_DURATION || d > MAX_DURATION) {
            error = "malformed answer: duration outside 1..60 s";
            return Result::Invalid;
        }
        f.duration = static_cast<float>(d);
    }
    f.pictureUrl = Resolve(picture, host);
    f.link = Resolve(link, host);
    // Resolve returns an empty text for an address it refuses, so one bad address rejects the
    // whole fill.
    if (f.pictureUrl.empty() || f.link.empty()) {
        error = "malformed answer: picture and link must be server paths or http(s) addresses";
        return Result::Invalid;
    }
    out = std::move(f);
    error.clear();
    return Result::Filled;
}
