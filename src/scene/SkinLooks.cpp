#include "scene/SkinLooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct NamedPattern {
    const char* name;
    SkinLooks::Pattern pattern;
};

constexpr NamedPattern PATTERNS[] = {
    {"solid", SkinLooks::Pattern::Solid},     {"gradient", SkinLooks::Pattern::Gradient},
    {"stripes", SkinLooks::Pattern::Stripes}, {"spiral", SkinLooks::Pattern::Spiral},
    {"dots", SkinLooks::Pattern::Dots},       {"checker", SkinLooks::Pattern::Checker},
    {"scales", SkinLooks::Pattern::Scales},   {"zigzag", SkinLooks::Pattern::Zigzag},
    {"glow", SkinLooks::Pattern::Glow},       {"metallic", SkinLooks::Pattern::Metallic},
};

float Fract(float v) { return v - std::floor(v); }

float Smooth(float edge0, float edge1, float v) {
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// 0 on one side of a band edge, 1 on the other, blended over a small width so the
// bands do not shimmer when the texture is minified.
float Band(float phase, float fill) {
    const float f = Fract(phase);
    const float soft = 0.04f;
    return Smooth(fill - soft, fill + soft, f) * (1.0f - Smooth(1.0f - soft, 1.0f, f));
}

Color Scale(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color Add(const Color& c, float k) {
    return {std::min(1.0f, c.r + k), std::min(1.0f, c.g + k), std::min(1.0f, c.b + k), c.a};
}

// "Over" compositing into a straight-alpha float canvas.
void Blend(std::vector<float>& canvas, int size, int x, int y, const Color& c, float alpha) {
    if (x < 0 || y < 0 || x >= size || y >= size || alpha <= 0.0f) return;
    float* p = &canvas[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4u];
    const float a = alpha * c.a;
    const float outA = a + p[3] * (1.0f - a);
    if (outA <= 0.0f) return;
    const float keep = p[3] * (1.0f - a);
    p[0] = (c.r * a + p[0] * keep) / outA;
    p[1] = (c.g * a + p[1] * keep) / outA;
    p[2] = (c.b * a + p[2] * keep) / outA;
    p[3] = outA;
}

// One shaded ball of the icon: the look mapped onto a sphere seen from the front, lit
// from the upper left, with a darker rim so it reads on any background.
void DrawBall(std::vector<float>& canvas, int size, const SkinLooks::Look& look, const Quaternion& toMesh, float cx, float cy,
              float r) {
    const Vector3 light = glm::normalize(Vector3(-0.5f, 0.7f, 0.6f));
    const Vector3 half = glm::normalize(light + Vector3(0.0f, 0.0f, 1.0f));
    const bool glow = look.pattern == SkinLooks::Pattern::Glow;
    const bool metal = look.pattern == SkinLooks::Pattern::Metallic;
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / r;
            const float dy = -(static_cast<float>(y) + 0.5f - cy) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float coverage = std::clamp((1.0f - d) * r + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const float dc = std::min(d, 1.0f);
            const float nz = std::sqrt(std::max(0.0f, 1.0f - dc * dc));
            const Vector3 n(dc > 0.0f ? dx / d * dc : 0.0f, dc > 0.0f ? dy / d * dc : 0.0f, nz);
            // The mesh's mapping: v from the top pole, u around; the camera sees the -z half.
            // The texture is laid on the mesh as the sphere primitive does, seen turned by
            // the skin's rotation from a camera at -z (where +x shows on the left).
            const Vector3 m = toMesh * Vector3(-n.x, n.y, -n.z);
            const float v = std::acos(std::clamp(m.y, -1.0f, 1.0f)) / math::PI;
            const float u = Fract(std::atan2(m.z, m.x) / (2.0f * math::PI));
            Color c = SkinLooks::Sample(look, u, v);
            if (!glow) {
                const float diffuse = 0.5f + 0.5f * std::max(0.0f, glm::dot(n, light));
                const float spec = std::pow(std::max(0.0f, glm::dot(n, half)), metal ? 40.0f : 22.0f) * (metal ? 0.7f : 0.35f);
                c = Add(Scale(c, diffuse), spec);
            }
            const float rim = Smooth(1.0f - 2.2f / r, 1.0f, d);
            c = Lerp(c, Scale(c, 0.45f), rim);
            c.a = 1.0f;
            Blend(canvas, size, x, y, c, coverage);
        }
    }
}

void DrawDisc(std::vector<float>& canvas, int size, float cx, float cy, float r, const Color& c) {
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            Blend(canvas, size, x, y, c, std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f));
        }
    }
}

}  // namespace

bool SkinLooks::ParsePattern(std::string_view name, Pattern& out) {
    for (const NamedPattern& p : PATTERNS) {
        if (name == p.name) {
            out = p.pattern;
            return true;
        }
    }
    return false;
}

const char* SkinLooks::PatternNames() {
    return "solid, gradient, stripes, spiral, dots, checker, scales, zigzag, glow, metallic";
}

Color SkinLooks::Sample(const Look& look, float u, float v) {
    const Color& a = look.first;
    const Color& b = look.second;
    switch (look.pattern) {
        case Pattern::Solid:
            // A faint shade towards the lower pole keeps a plain ball from looking flat.
            return Lerp(a, b, 0.3f * Smooth(0.2f, 1.0f, v));
        case Pattern::Gradient:
            return Lerp(a, b, Smooth(0.1f, 0.9f, v));
        case Pattern::Stripes:
            return Lerp(a, b, Band(v * 5.0f, 0.5f));
        case Pattern::Spiral:
            return Lerp(a, b, Band(u * 3.0f + v * 2.0f, 0.5f));
        case Pattern::Dots: {
            const float row = std::floor(v * 5.0f);
            const float cu = Fract(u * 10.0f + (static_cast<int>(row) % 2 == 0 ? 0.0f : 0.5f)) - 0.5f;
            const float cv = Fract(v * 5.0f) - 0.5f;
            const float d = std::sqrt(cu * cu + cv * cv);
            // Near the poles the cells squeeze together; the dots fade out there.
            const float pole = Smooth(0.0f, 0.15f, v) * Smooth(0.0f, 0.15f, 1.0f - v);
            return Lerp(a, b, (1.0f - Smooth(0.26f, 0.32f, d)) * pole);
        }
        case Pattern::Checker: {
            const int cell = static_cast<int>(std::floor(u * 8.0f)) + static_cast<int>(std::floor(v * 4.0f));
            return cell % 2 == 0 ? a : b;
        }
        case Pattern::Scales: {
            const float rowF = v * 6.0f;
            const int row = static_cast<int>(std::floor(rowF));
            const float cu = Fract(u * 12.0f + (row % 2 == 0 ? 0.0f : 0.5f)) - 0.5f;
            const float cv = Fract(rowF);
            // Each scale is a half disc hanging from its row's top edge, light at the root,
            // darker at its rounded rim.
            const float d = std::sqrt(cu * cu + cv * cv * 0.8f);
            const float rim = Smooth(0.38f, 0.5f, d);
            return Lerp(Lerp(a, b, d * 1.4f), Scale(b, 0.6f), rim);
        }
        case Pattern::Zigzag: {
            const float tri = std::fabs(Fract(u * 10.0f) * 2.0f - 1.0f);
            return Lerp(a, b, Band(v * 5.0f + tri * 0.6f, 0.5f));
        }
        case Pattern::Glow: {
            // Thin bright rings on a deep core: reads as neon on an unlit surface.
            const float ring = std::pow(0.5f + 0.5f * std::cos(2.0f * math::PI * v * 4.0f), 6.0f);
            const float core = 1.0f - 0.35f * std::fabs(v - 0.5f) * 2.0f;
            return Lerp(Scale(a, core), b, ring);
        }
        case Pattern::Metallic: {
            // Polished metal: concentric reflections around the pole, so a skin turns the
            // pole to the camera (x rotation 90) and the ball shows a bright middle, a dark
            // horizon ring and a lighter floor out to a dim rim.
            const float t = std::fabs(v - 0.5f) * 2.0f;  // 1 at either pole, 0 at the equator
            float k;
            if (t > 0.72f) {
                k = 0.85f + 0.15f * Smooth(0.72f, 1.0f, t);
            } else if (t > 0.58f) {
                k = 0.08f + 0.77f * Smooth(0.58f, 0.72f, t);
            } else {
                k = 0.25f + 0.35f * Smooth(0.0f, 0.58f, t);
            }
            return Lerp(a, b, std::clamp(k, 0.0f, 1.0f));
        }
    }
    return a;
}

std::shared_ptr<Texture> SkinLooks::MakeTexture(const Look& look) {
    auto t = std::make_shared<Texture>(TEXTURE_WIDTH, TEXTURE_HEIGHT);
    for (int y = 0; y < TEXTURE_HEIGHT; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / TEXTURE_HEIGHT;
        for (int x = 0; x < TEXTURE_WIDTH; ++x) {
            Color c = Sample(look, (static_cast<float>(x) + 0.5f) / TEXTURE_WIDTH, v);
            c.a = 1.0f;  // skins are opaque: they stay in the opaque pass
            t->SetPixel(x, y, c);
        }
    }
    t->MarkDirty();
    return t;
}

std::shared_ptr<Material> SkinLooks::MakeMaterial(const Look& look, std::string_view name) {
    auto m = std::make_shared<Material>(Color::White(), look.pattern != Pattern::Glow);
    m->name = std::string(name);
    m->mainTexture = MakeTexture(look);
    return m;
}

std::shared_ptr<Texture> SkinLooks::MakeIcon(const Look& head, const Look& body, const Vector3& bodyRotation) {
    const int size = ICON_SIZE;
    const float s = static_cast<float>(size) / 128.0f;
    std::vector<float> canvas(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4u, 0.0f);
    // Tail first, so each segment overlaps the one behind it and the head overlaps all.
    struct Ball {
        float x, y, r;
    };
    constexpr Ball SEGMENTS[] = {{19, 112, 12}, {31, 98, 15}, {46, 81, 18}, {64, 62, 20}};
    const Quaternion bodyToMesh = glm::inverse(math::Euler(bodyRotation));
    for (const Ball& b : SEGMENTS) DrawBall(canvas, size, body, bodyToMesh, b.x * s, b.y * s, b.r * s);
    const Ball h{86, 39, 26};
    DrawBall(canvas, size, head, Quaternion(1.0f, 0.0f, 0.0f, 0.0f), h.x * s, h.y * s, h.r * s);

    // Eyes looking the way the snake goes (up and to the right).
    const Vector2 forward = glm::normalize(Vector2(22.0f, -23.0f));
    const Vector2 side(-forward.y, forward.x);
    for (const float k : {-1.0f, 1.0f}) {
        const Vector2 eye = Vector2(h.x, h.y) + forward * (h.r * 0.3f) + side * (k * h.r * 0.4f);
        DrawDisc(canvas, size, eye.x * s, eye.y * s, h.r * 0.27f * s, Color{0.05f, 0.05f, 0.08f, 0.6f});
        DrawDisc(canvas, size, eye.x * s, eye.y * s, h.r * 0.23f * s, Color::White());
        const Vector2 pupil = eye + forward * (h.r * 0.08f);
        DrawDisc(canvas, size, pupil.x * s, pupil.y * s, h.r * 0.12f * s, Color{0.06f, 0.06f, 0.1f, 1.0f});
        DrawDisc(canvas, size, (pupil.x - h.r * 0.04f) * s, (pupil.y - h.r * 0.05f) * s, h.r * 0.04f * s, Color::White());
    }

    auto t = std::make_shared<Texture>(size, size);
    std::vector<std::uint8_t>& px = t->pixels();
    for (std::size_t i = 0; i < canvas.size(); ++i) {
        px[i] = static_cast<std::uint8_t>(std::lround(std::clamp(canvas[i], 0.0f, 1.0f) * 255.0f));
    }
    t->MarkDirty();
    return t;
}
