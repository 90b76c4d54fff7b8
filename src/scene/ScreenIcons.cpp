/*
 * Paints icons from point tests: a shape tells whether a point of the unit square lies inside it,
 * and sampling each pixel on a 4 by 4 grid turns the answers into smooth edges. Icon stores the
 * coverage as the alpha of plain white, so the image showing it chooses the colour, while Medal
 * mixes colours of its own. Prefetch can start a set on a worker ahead of time; Paint takes that
 * set if there is one and otherwise paints it on the spot. Prefetch is therefore optional and
 * affects only when the work is done.
 */
#include "scene/ScreenIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "platform/MathTypes.h"
#include "platform/Prefetch.h"
#include "platform/render/Texture.h"

namespace {

using Shape = std::function<bool(float x, float y)>;  // in [0, 1], y down

// Alpha is the share of the 16 samples that fall inside, so 9 hits give 0.5625. At the default
// size the shape is asked 128 * 128 * 16 = 262144 times, so keep the tests cheap.
std::shared_ptr<Texture> Icon(const Shape& inside, int size = 128) {
    auto tex = std::make_shared<Texture>(size, size);
    constexpr int SS = 4;  // samples per axis, for smooth edges
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int hits = 0;
            for (int sy = 0; sy < SS; ++sy) {
                for (int sx = 0; sx < SS; ++sx) {
                    // Samples sit in the middle of their quarter of the pixel, at 0.125, 0.375,
                    // 0.625 and 0.875, so the pattern is even across pixel borders.
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SS) / static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SS) / static_cast<float>(size);
                    if (inside(x, y)) ++hits;
                }
            }
            tex->SetPixel(px, py, Color{1, 1, 1, static_cast<float>(hits) / (SS * SS)});
        }
    }
    tex->MarkDirty();
    return tex;
}

// Compares squared distances, which saves a square root per sample. Points exactly on the edge
// count as inside, as they do in Box.
bool Disc(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool Box(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// Distance to a segment below half the width: a stroke with round caps.
bool Stroke(float x, float y, float ax, float ay, float bx, float by, float width) {
    const float dx = bx - ax, dy = by - ay;
    // t is the place on the segment nearest to the point, from 0 at a to 1 at b; the clamp makes
    // the ends round. The two ends must differ, or this divides by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
    return ex * ex + ey * ey <= width * width * 0.25f;
}
// An arc of a ring to the right of its centre, within +-halfAngle radians.
bool Arc(float x, float y, float cx, float cy, float r, float width, float halfAngle) {
    // An angle of 0 points right and its absolute value is compared, so the arc opens equally
    // above and below. A halfAngle of 0.8 reaches about 46 degrees each way. The ends are cut
    // along the radius, not rounded.
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return std::fabs(d - r) <= width * 0.5f && std::fabs(std::atan2(y - cy, x - cx)) <= halfAngle;
}
// The point is outside when it lies on different sides of two edges. Only mixed signs reject it,
// so the corners may come in either turning order, and a point on an edge, where the value is
// zero, still counts as inside.
bool Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    const auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        return (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
    };
    const float d1 = side(x, y, ax, ay, bx, by), d2 = side(x, y, bx, by, cx, cy), d3 = side(x, y, cx, cy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

bool Speaker(float x, float y) {
    // The triangle has a single corner on its left side, so the second box fills the part below
    // its slanting edge and joins the cone to the small box.
    return Box(x, y, 0.14f, 0.38f, 0.32f, 0.62f) || Triangle(x, y, 0.28f, 0.38f, 0.52f, 0.16f, 0.52f, 0.84f) ||
           Box(x, y, 0.28f, 0.38f, 0.52f, 0.62f);
}
bool Phone(float x, float y) {
    const bool outer = Box(x, y, 0.34f, 0.14f, 0.66f, 0.86f), inner = Box(x, y, 0.41f, 0.22f, 0.59f, 0.72f);
    return (outer && !inner) || Disc(x, y, 0.5f, 0.79f, 0.035f);
}

// The digits 1 to 3 as strokes in a box of [x0, x1] x [y0, y1], y down.
bool Digit(float x, float y, int digit, float x0, float y0, float x1, float y1, float w) {
    // r is half the width of the digit's box. For the medals' box, 0.42 to 0.58 across, that is
    // 0.08, with the middle at 0.5.
    const float mx = (x0 + x1) * 0.5f, r = (x1 - x0) * 0.5f;
    switch (digit) {
        case 1:
            return Stroke(x, y, mx, y0, mx, y1, w) || Stroke(x, y, mx, y0, mx - r * 0.7f, y0 + r * 0.7f, w) ||
                   Stroke(x, y, mx - r * 0.6f, y1, mx + r * 0.6f, y1, w);
        // A ring of radius r for the bowl, a diagonal and a base line. The diagonal starts about
        // 0.99 r from the ring's centre, practically on the ring, so the strokes join without a
        // gap.
        case 2: {
            const float cy = y0 + r;
            const bool top = std::fabs(std::sqrt((x - mx) * (x - mx) + (y - cy) * (y - cy)) - r) <= w * 0.5f &&
                             (y <= cy || x >= mx);
            return (top && !(x < mx && y > cy - r * 0.2f)) || Stroke(x, y, mx + r * 0.85f, cy + r * 0.5f, x0, y1, w) ||
                   Stroke(x, y, x0, y1, x1, y1, w);
        }
        // Two arcs stacked with their centres 2 * ry apart, so they meet at half height. 1.9
        // radians is a little past straight up and down, which makes the ends curl back to the
        // left. The radius comes from the box's height, not its width.
        case 3: {
            const float ry = (y1 - y0) * 0.25f;
            return Arc(x, y, mx, y0 + ry, ry, w, 1.9f) || Arc(x, y, mx, y1 - ry, ry, w, 1.9f);
        }
        // Any other digit gives no stroke, so a medal for such a place would come out blank.
        default:
            return false;
    }
}

// A medal in full colour: a ribbon, a rimmed disc and the place's digit in dark ink.
std::shared_ptr<Texture> Medal(int place, const Color& metal, const Color& rim, int size = 128) {
    auto tex = std::make_shared<Texture>(size, size);
    const Color ribbon{0.27f, 0.65f, 1.0f, 1.0f};
    const Color ink{0.05f, 0.07f, 0.15f, 1.0f};
    constexpr int SS = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SS; ++sy) {
                for (int sx = 0; sx < SS; ++sx) {
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SS) / static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SS) / static_cast<float>(size);
                    const Color* c = nullptr;
                    // The first match wins, so this order is the stacking from front to back:
                    // digit, metal, rim, ribbon. The rim's disc is full, but only its band from
                    // 0.27 to 0.33 shows around the metal.
                    if (Digit(x, y, place, 0.42f, 0.44f, 0.58f, 0.78f, 0.065f) && Disc(x, y, 0.5f, 0.61f, 0.3f)) {
                        c = &ink;
                    } else if (Disc(x, y, 0.5f, 0.61f, 0.27f)) {
                        c = &metal;
                    } else if (Disc(x, y, 0.5f, 0.61f, 0.33f)) {
                        c = &rim;
                    } else if (Triangle(x, y, 0.22f, 0.04f, 0.44f, 0.04f, 0.56f, 0.36f) ||
                               Triangle(x, y, 0.78f, 0.04f, 0.56f, 0.04f, 0.44f, 0.36f)) {
                        c = &ribbon;
                    }
                    if (!c) continue;
                    r += c->r;
                    g += c->g;
                    b += c->b;
                    a += 1.0f;
                }
            }
            // The colour is averaged over the covered samples only, and coverage goes into alpha.
            // With 4 of 16 samples on the rim, the pixel has the pure rim colour at alpha 0.25;
            // dividing the colour by 16 as well would darken the edge. Pixels with no hit are
            // skipped, which also avoids dividing by zero.
            if (a > 0) tex->SetPixel(px, py, Color{r / a, g / a, b / a, a / (SS * SS)});
        }
    }
    tex->MarkDirty();
    return tex;
}

// The icons Prefetch paints on a worker, for the next Paint.
Prefetch<ScreenIcons>& PrefetchedScreenIcons() {
    // A static local is made at the first call and then shared, so Prefetch and Paint reach the
    // same slot.
    static Prefetch<ScreenIcons> slot;
    return slot;
}
Prefetch<PickUpIcons>& PrefetchedPickUpIcons() {
    static Prefetch<PickUpIcons> slot;
    return slot;
}

}  // namespace

void ScreenIcons::Prefetch() { PrefetchedScreenIcons().Start(&ScreenIcons::PaintNow); }

ScreenIcons ScreenIcons::Paint() {
    // An empty result, as when Prefetch was not called, falls through to painting on the calling
    // thread.
    if (std::optional<ScreenIcons> ready = PrefetchedScreenIcons().Take()) return std::move(*ready);
    return PaintNow();
}

void PickUpIcons::Prefetch() { PrefetchedPickUpIcons().Start(&PickUpIcons::PaintNow); }

PickUpIcons PickUpIcons::Paint() {
    if (std::optional<PickUpIcons> ready = PrefetchedPickUpIcons().Take()) return std::move(*ready);
    return PaintNow();
}

// Can run on a worker thread, so it works on its own local set and must not come to touch the
// scene or other shared state.
ScreenIcons ScreenIcons::PaintNow() {
    ScreenIcons i;
    i.soundOn = Icon([](float x, float y) {
        // Two sound waves around the middle of the picture, with bands from 0.135 to 0.205 and
        // from 0.275 to 0.345, so clear gaps remain between them and the speaker.
        return Speaker(x, y) || Arc(x, y, 0.5f, 0.5f, 0.17f, 0.07f, 0.8f) || Arc(x, y, 0.5f, 0.5f, 0.31f, 0.07f, 0.8f);
    });
    i.soundOff = Icon([](float x, float y) {
        return Speaker(x, y) || Stroke(x, y, 0.62f, 0.38f, 0.86f, 0.62f, 0.08f) || Stroke(x, y, 0.62f, 0.62f, 0.86f, 0.38f, 0.08f);
    });
    i.vibrationOn = Icon([](float x, float y) {
        return Phone(x, y) || Stroke(x, y, 0.22f, 0.34f, 0.22f, 0.66f, 0.06f) || Stroke(x, y, 0.78f, 0.34f, 0.78f, 0.66f, 0.06f) ||
               Stroke(x, y, 0.1f, 0.4f, 0.1f, 0.6f, 0.06f) || Stroke(x, y, 0.9f, 0.4f, 0.9f, 0.6f, 0.06f);
    });
    i.vibrationOff = Icon([](float x, float y) {
        // A band of 0.16 is cut out of the phone before the 0.07 slash is drawn in it, which
        // leaves a gap of 0.045 on each side. Without the gap the slash would merge with the
        // phone, both being white.
        return (Phone(x, y) && !Stroke(x, y, 0.2f, 0.2f, 0.8f, 0.8f, 0.16f)) || Stroke(x, y, 0.2f, 0.2f, 0.8f, 0.8f, 0.07f);
    });
    i.crown = Icon([](float x, float y) {
        // The peaks reach down to 0.64, past the band's top at 0.62, so no seam shows, and a small
        // ball sits near each tip.
        return Box(x, y, 0.16f, 0.62f, 0.84f, 0.78f) || Triangle(x, y, 0.16f, 0.64f, 0.16f, 0.3f, 0.4f, 0.64f) ||
               Triangle(x, y, 0.84f, 0.64f, 0.84f, 0.3f, 0.6f, 0.64f) || Triangle(x, y, 0.3f, 0.64f, 0.5f, 0.2f, 0.7f, 0.64f) ||
               Disc(x, y, 0.16f, 0.27f, 0.06f) || Disc(x, y, 0.84f, 0.27f, 0.06f) || Disc(x, y, 0.5f, 0.17f, 0.06f);
    });
    i.star = Icon([](float x, float y) {
        // A pentagram is the union of the triangles each of its edges makes with the centre.
        float px[5], py[5];
        // The five tips are 72 degrees apart, starting at -90 degrees, which is up because y grows
        // downward. The centre is at 0.55 since a star reaches less far down than up: its tips
        // span about 0.09 to 0.92.
        for (int k = 0; k < 5; ++k) {
            const float a = -1.5708f + static_cast<float>(k) * 1.2566f;
            px[k] = 0.5f + 0.46f * std::cos(a);
            py[k] = 0.55f + 0.46f * std::sin(a);
        }
        for (int k = 0; k < 5; ++k) {
            // Joining each tip to the second one after it draws the star's long edges;
            // neighbouring tips would give a pentagon.
            if (Triangle(x, y, px[k], py[k], px[(k + 2) % 5], py[(k + 2) % 5], 0.5f, 0.55f)) return true;
        }
        return false;
    });
    i.flag = Icon([](float x, float y) {
        return Box(x, y, 0.2f, 0.08f, 0.3f, 0.94f) || Triangle(x, y, 0.3f, 0.1f, 0.3f, 0.56f, 0.88f, 0.33f);
    });
    i.play = Icon([](float x, float y) {
        const bool frame = Box(x, y, 0.08f, 0.22f, 0.92f, 0.78f) && !Box(x, y, 0.15f, 0.29f, 0.85f, 0.71f);
        return frame || Triangle(x, y, 0.4f, 0.36f, 0.4f, 0.64f, 0.64f, 0.5f);
    });
    i.ring = Icon([](float x, float y) {
        // The band runs from 0.30 to 0.42 from the centre, and the open quarter is the upper right
        // one, as y grows downward.
        const float d = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
        // Three quarters of a ring: the gap shows the turn.
        return std::fabs(d - 0.36f) <= 0.06f && !(x > 0.5f && y < 0.5f);
    });
    i.soft = Texture::SoftCircle(128);
    i.medalOne = Medal(1, Color{1.0f, 0.82f, 0.25f, 1}, Color{0.8f, 0.55f, 0.1f, 1});
    i.medalTwo = Medal(2, Color{0.85f, 0.88f, 0.93f, 1}, Color{0.55f, 0.6f, 0.68f, 1});
    i.medalThree = Medal(3, Color{0.86f, 0.55f, 0.3f, 1}, Color{0.6f, 0.35f, 0.15f, 1});
    i.silhouette = Icon([](float x, float y) {
        // The shoulders are the top of a disc centred near the lower edge, cut off by the
        // picture's border. They begin at 0.62, leaving a gap of 0.06 below the head, which ends
        // at 0.56.
        return Disc(x, y, 0.5f, 0.38f, 0.18f) || (Disc(x, y, 0.5f, 0.98f, 0.36f) && y > 0.62f);
    });
    i.cross = Icon([](float x, float y) {
        return Stroke(x, y, 0.25f, 0.25f, 0.75f, 0.75f, 0.12f) || Stroke(x, y, 0.75f, 0.25f, 0.25f, 0.75f, 0.12f);
    });
    return i;
}

PickUpIcons PickUpIcons::PaintNow() {
    PickUpIcons i;
    i.shield = Icon([](float x, float y) {
        // Each of the three layers is a box over a triangle that overlap by 0.01 or 0.02, so no
        // line of empty samples can split the shield where they meet.
        const bool outline = Box(x, y, 0.2f, 0.12f, 0.8f, 0.52f) || Triangle(x, y, 0.2f, 0.5f, 0.8f, 0.5f, 0.5f, 0.92f);
        const bool inner = Box(x, y, 0.29f, 0.21f, 0.71f, 0.5f) || Triangle(x, y, 0.29f, 0.49f, 0.71f, 0.49f, 0.5f, 0.8f);
        // A frame with a solid core: it reads as a shield even when small.
        return (outline && !inner) || Box(x, y, 0.36f, 0.28f, 0.64f, 0.48f) ||
               Triangle(x, y, 0.36f, 0.47f, 0.64f, 0.47f, 0.5f, 0.7f);
    });
    i.bolt = Icon([](float x, float y) {
        // The second triangle is the first one turned by half a turn about the middle: the tip at
        // (0.62, 0.06) becomes (0.38, 0.94). Move a corner of one and its partner has to move the
        // opposite way to keep the bolt even.
        return Triangle(x, y, 0.62f, 0.06f, 0.22f, 0.56f, 0.54f, 0.56f) ||
               Triangle(x, y, 0.46f, 0.44f, 0.78f, 0.44f, 0.38f, 0.94f);
    });
    return i;
}
