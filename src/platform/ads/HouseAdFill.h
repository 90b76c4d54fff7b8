// One fill of our ad network (pelmora-server's /ads/fill answer) after strict checking:
// what the house-ad SDK and the cross-promotion SDK show and report against. Parse
// accepts only a well-formed answer; everything else is a load failure with a message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Image.h"
#include "platform/MathTypes.h"
#include "platform/render/Texture.h"

struct HouseAdFill {
    static constexpr std::size_t MAX_ANSWER_BYTES = std::size_t{64} << 10;
    static constexpr float DEFAULT_DURATION = 5.0f;  // seconds of a rewarded video
    static constexpr float MIN_DURATION = 1.0f;
    static constexpr float MAX_DURATION = 60.0f;

    std::string id;       // the fill id that events name (hex)
    std::string format;   // "interstitial", "rewarded", "banner" or "native"
    std::string adapter;  // the mediation adapter that served it
    std::string creativeId;
    std::string title, body, cta;
    std::string link;        // absolute http(s) address the CTA opens
    std::string pictureUrl;  // absolute http(s) address of the picture
    Color background = Color::White();
    Color accent = Color::White();
    float duration = DEFAULT_DURATION;

    // Set once the picture is downloaded and decoded.
    std::shared_ptr<Image> image;
    std::shared_ptr<Texture> texture;

    enum class Result { Filled, NoFill, Invalid };
    // host is "name:port"; relative paths resolve against http://host. On NoFill and
    // Invalid, error says why ("No fill", "unknown format ...", ...).
    static Result Parse(std::string_view body, std::string_view expectedFormat, std::string_view host,
                        HouseAdFill& out, std::string& error);
    static bool IsKnownFormat(std::string_view format);
    // A path on the server ("/ads/...") or an absolute http(s) address; empty when neither.
    static std::string Resolve(std::string_view reference, std::string_view host);
    // The decoded picture as a texture (the same pixels).
    static std::shared_ptr<Texture> ToTexture(const Image& image);
};
