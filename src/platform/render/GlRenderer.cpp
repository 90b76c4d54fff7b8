#include "platform/render/GlRenderer.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/Frustum.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiWorld.h"

namespace {

// Textures outlive renderers (they belong to materials); a handle is freed only while
// the renderer of its generation, and so its context, is alive.
int g_nextGeneration = 1;
int g_liveGeneration = 0;

void ReleaseTexture(unsigned handle, int generation) {
    if (generation == g_liveGeneration) {
        const GLuint h = handle;
        glDeleteTextures(1, &h);
    }
}

// The shaders are GLSL 3.30 on the desktop and GLSL ES 3.00 on WebGL2; nothing else in
// them differs.
#ifdef __EMSCRIPTEN__
#define SHADER_PRELUDE "#version 300 es\nprecision highp float;\n"
#else
#define SHADER_PRELUDE "#version 330 core\n"
#endif

constexpr int MAX_QUADS = 16384;
constexpr int FONT_PIXEL_SIZE = Font::DEFAULT_PIXEL_SIZE;

// Meshes are drawn instanced: one draw per primitive and texture, the object's
// transform and material travel as per-instance attributes (MeshInstance).
#define MESH_INSTANCE_INPUTS \
    "layout(location = 3) in vec4 iModel0;\n" \
    "layout(location = 4) in vec4 iModel1;\n" \
    "layout(location = 5) in vec4 iModel2;\n" \
    "layout(location = 6) in vec4 iModel3;\n" \
    "layout(location = 7) in vec3 iNormal0;\n" \
    "layout(location = 8) in vec3 iNormal1;\n" \
    "layout(location = 9) in vec3 iNormal2;\n" \
    "layout(location = 10) in vec4 iColor;\n" \
    "layout(location = 11) in vec2 iFlags;\n"

const char* MESH_VS = SHADER_PRELUDE MESH_INSTANCE_INPUTS R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uVp;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec2 vFlags;
void main() {
    gl_Position = uVp * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0));
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUv = aUv;
    vColor = iColor;
    vFlags = iFlags;
})";

// The fragment stages are built in variants (see the defines), because a software
// rasteriser runs both sides of a branch: a texture fetch or a corner cut that a run
// of pixels never takes would still be paid for on every one of them.
const char* MESH_FS = R"(in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec2 vFlags;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform float uAmbient;
out vec4 oColor;
void main() {
    vec4 c = vColor;
#if TEXTURED
    c *= texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
#endif
    if (vFlags.x > 0.5) {
        float d = max(dot(normalize(vNormal), -uLightDir), 0.0);
        c.rgb *= uAmbient + (1.0 - uAmbient) * d;
    }
    oColor = c;
})";

// Spheres without multisampling are ray cast: a square facing the eye that holds the
// sphere's outline finds the pixels it covers (the same instance attributes as any
// mesh), and the fragment stage intersects the eye's ray with the sphere for the point,
// normal, texture coordinates and depth. A software rasteriser pays per triangle on one
// thread, and a tessellated sphere costs hundreds where this costs two. With
// multisampling the tessellated mesh stays, since its edges are what the samples smooth.
const char* SPHERE_VS = SHADER_PRELUDE MESH_INSTANCE_INPUTS R"(layout(location = 0) in vec3 aPos;
uniform mat4 uVp;
uniform vec3 uEye;
out vec3 vObject;
flat out vec3 vEye;
flat out mat3 vNormalMatrix;
flat out vec4 vClipZ;
flat out vec4 vClipW;
flat out vec4 vColor;
flat out vec2 vFlags;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    // The outline of a sphere of radius r seen from distance d lies within
    // r d / sqrt(d^2 - r^2) of its centre on the plane through the centre facing the eye;
    // r is that of the longest axis, so that a stretched sphere fits too. An eye inside
    // sees nothing, as it sees no front face of the mesh.
    vec3 centre = iModel3.xyz;
    float r = 0.5 * max(length(iModel0.xyz), max(length(iModel1.xyz), length(iModel2.xyz)));
    vec3 toEye = uEye - centre;
    float d = length(toEye);
    float reach = d > r ? r * d / sqrt(d * d - r * r) : 0.0;
    vec3 f = toEye / max(d, 1e-6);
    vec3 right = normalize(cross(abs(f.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), f));
    vec3 up = cross(f, right);
    // The quad mesh faces away from +z; mirrored in x it faces the eye.
    vec3 world = centre + 2.0 * reach * (-aPos.x * right + aPos.y * up);
    gl_Position = uVp * vec4(world, 1.0);
    // The inverse of the model's linear part is the normal matrix transposed.
    mat3 normalMatrix = mat3(iNormal0, iNormal1, iNormal2);
    mat3 toObject = transpose(normalMatrix);
    vObject = toObject * (world - centre);
    vEye = toObject * toEye;
    vNormalMatrix = normalMatrix;
    mat4 mvp = uVp * model;
    vClipZ = vec4(mvp[0].z, mvp[1].z, mvp[2].z, mvp[3].z);
    vClipW = vec4(mvp[0].w, mvp[1].w, mvp[2].w, mvp[3].w);
    vColor = iColor;
    vFlags = iFlags;
})";

const char* SPHERE_FS = R"(in vec3 vObject;
flat in vec3 vEye;
flat in mat3 vNormalMatrix;
flat in vec4 vClipZ;
flat in vec4 vClipW;
flat in vec4 vColor;
flat in vec2 vFlags;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform float uAmbient;
out vec4 oColor;
void main() {
    // The ray from the eye through this pixel, in the sphere's own frame (radius 0.5).
    vec3 d = vObject - vEye;
    float a = dot(d, d), b = dot(vEye, d), c = dot(vEye, vEye) - 0.25;
    float disc = b * b - a * c;
    // Pixels beside the sphere still take the nearest point, so that the derivatives
    // of their covered neighbours stay sound.
    float t = (-b - sqrt(max(disc, 0.0))) / a;
    vec3 n = (vEye + t * d) * 2.0;
    vec4 col = vColor;
#if TEXTURED
    // The tessellated sphere's mapping: u runs around the y axis from +x, v down from
    // the pole. u wraps at +x, so its derivative comes from a copy that wraps opposite.
    // The derivatives are taken before any pixel leaves, the rest after.
    float around = atan(n.z, n.x) * 0.15915494;
    float u = fract(around), uOpposite = fract(around + 0.5) - 0.5;
    float v = acos(clamp(n.y, -1.0, 1.0)) * 0.31830989;
    bool near = fwidth(u) <= fwidth(uOpposite);
    vec2 du = vec2(near ? dFdx(u) : dFdx(uOpposite), near ? dFdy(u) : dFdy(uOpposite));
    vec2 dv = vec2(dFdx(v), dFdy(v));
#endif
    if (disc < 0.0 || t < 0.0) discard;
#if TEXTURED
    col *= textureGrad(uTex, vec2(u, v), vec2(du.x, dv.x), vec2(du.y, dv.y));
#endif
    vec4 p = vec4(n * 0.5, 1.0);
    float z = dot(vClipZ, p) / dot(vClipW, p);
    if (z < -1.0 || z > 1.0) discard;  // as the near and far planes clip a mesh
    if (vFlags.x > 0.5) {
        float lit = max(dot(normalize(vNormalMatrix * n), -uLightDir), 0.0);
        col.rgb *= uAmbient + (1.0 - uAmbient) * lit;
    }
    gl_FragDepth = z * 0.5 + 0.5;
    oColor = col;
})";

// Every quad (sprites, text, particles, lines, the UI) goes through one program, so a
// run of them is one draw whatever they are: the mode says what a quad samples (its
// texture on unit 0, the glyph atlas on unit 1, or nothing), and a rounded-rectangle
// distance in the quad's own frame cuts its corners with a one-pixel soft edge.
const char* QUAD_VS = SHADER_PRELUDE R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform mat4 uVp;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
void main() {
    gl_Position = uVp * vec4(aPos, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
})";

const char* QUAD_FS = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;  // half width, half height, corner radius, mode
uniform sampler2D uTex;
uniform sampler2D uGlyphs;
out vec4 oColor;
void main() {
    vec4 c = vColor;
#if HAS_TEXTURED && HAS_GLYPHS
    if (vShape.w < 0.5) c *= texture(uTex, vUv);
    else if (vShape.w < 1.5) c.a *= texture(uGlyphs, vUv).r;
#elif HAS_TEXTURED
    if (vShape.w < 0.5) c *= texture(uTex, vUv);
#elif HAS_GLYPHS
    if (vShape.w < 1.5) c.a *= texture(uGlyphs, vUv).r;
#endif
#if HAS_CORNERS
    if (vShape.z > 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    }
#endif
    oColor = c;
})";

// What the quads of a run use, and so which variant of the quad program draws it.
constexpr unsigned QUAD_TEXTURED = 1, QUAD_GLYPHS = 2, QUAD_CORNERS = 4, QUAD_VARIANTS = 8;

std::string FragmentSource(const char* body, const char* defines) {
    return std::string(SHADER_PRELUDE) + defines + body;
}

struct MeshInstance {
    float model[16];
    float normal[12];  // three columns, each padded to four floats
    float color[4];
    float flags[4];    // lit, textured
};
constexpr int MAX_INSTANCES = 4096;

enum class QuadMode { Textured = 0, Glyph = 1, Solid = 2 };

// The rounded rectangle a quad is cut to: the quad's top-left and bottom-right corners
// in the shape's centred frame, the shape's half size and its corner radius (0: none).
struct QuadShape {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float halfWidth = 0, halfHeight = 0, radius = 0;
};

struct QuadVertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
    float lx, ly;                       // position in the shape's frame
    float halfWidth, halfHeight, radius, mode;
};

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }

GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// One thing to draw, sorted before any vertex is made.
enum class ItemKind { Mesh, Sprite, Text, Particles };

struct DrawItem {
    float depth;
    int sortingOrder;
    int order;  // join order: a stable tie-break, so equal depths never flicker
    ItemKind kind;
    const MeshRenderer* mesh;  // kind Mesh
    const void* source;        // the sprite, text or particle system
    Matrix4 model;
    GLuint texture;  // meshes: 0 for untextured
    float textWidth;  // kind Text: the line's width in font pixels
};

// A step of the transparent pass: one mesh instance, or a run of quads that share a
// texture and what they use (neighbours in the sorted order merge into one draw).
struct Pass {
    bool mesh;
    PrimitiveType type;
    int first;  // instance or quad
    int count;
    GLuint texture;  // quads: 0 when none of them samples unit 0
    unsigned features;  // quads: QUAD_* bits of what they use
    // Quads: each covers what lies under it (alpha 1 everywhere), so blending would
    // give the same pixels and is switched off, sparing the driver the read-back.
    bool opaque;
    float area;  // quads: the pixels they cover at most (infinite where not counted)
};

// Below this many pixels a run takes the features of its neighbour's program: a draw
// costs the driver more than running unused features over a few labels and icons.
constexpr float SMALL_RUN_PIXELS = 128.0f * 128.0f;

// Appends quads [first, first + count) to the passes, merging them into the last run
// when it ends where they start and their textures agree (0 agrees with any), and
// neither run would gain a feature over more than SMALL_RUN_PIXELS. A software
// rasteriser pays for every feature of a run's program on every pixel of it, so a
// full-screen dimmer drawn with the glyph and corner code of the labels around it would
// cost several times what its own plain program does.
void AddQuads(std::vector<Pass>& passes, int first, int count, GLuint texture, unsigned features, bool opaque = false,
              float area = INFINITY) {
    if (count <= 0) return;
    Pass* last = passes.empty() ? nullptr : &passes.back();
    const unsigned both = last ? last->features | features : features;
    if (last && !last->mesh && last->first + last->count == first && last->opaque == opaque &&
        (last->texture == texture || !texture || !last->texture) &&
        (both == last->features || last->area <= SMALL_RUN_PIXELS) && (both == features || area <= SMALL_RUN_PIXELS)) {
        last->count += count;
        last->features = both;
        last->area += area;
        if (!last->texture) last->texture = texture;
        return;
    }
    passes.push_back({false, PrimitiveType::Quad, first, count, texture, features, opaque, area});
}

}  // namespace

struct GlRenderer::Impl {
    using Stats = GlRenderer::Stats;
    int generation = 0;
    // Mesh programs: [0] untextured, [1] textured. Quad programs by QUAD_* bits.
    struct Program {
        GLuint id = 0;
        GLint vp = -1, lightDir = -1, ambient = -1, eye = -1;
        int serial = 0;  // of the frame uniforms it was last given
    };
    std::array<Program, 2> meshPrograms{}, spherePrograms{};
    bool castSpheres = false;  // no multisampling: spheres are ray cast (see SPHERE_VS)
    std::array<Program, QUAD_VARIANTS> quadPrograms{};
    GLuint instanceVbo = 0;
    std::vector<MeshInstance> instances;
    struct Batch {
        PrimitiveType mesh;
        GLuint texture;
        int first;
        int count;
    };
    std::vector<Batch> batches;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    std::array<GpuMesh, PRIMITIVE_TYPE_COUNT> meshes{};

    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    GLuint whiteTexture = 0, discTexture = 0, fontTexture = 0;
    Font font;
    bool fontWarned = false;
    bool overflowWarned = false;

    std::vector<std::uint8_t> mipAbove, mipLevel;  // UploadMipmaps' scratch
    std::vector<QuadVertex> quads;  // streaming quad vertices, 4 per quad
    std::vector<QuadVertex> lines;
    std::vector<DrawItem> opaque, transparent;
    std::vector<Pass> passes, uiPasses;
    unsigned quadFeatures = 0;  // of the quads pushed since the last run was cut

    // The uniforms every program of the frame's current pass shares; a program takes
    // them when it is bound and its serial is behind.
    Matrix4 frameVp{1.0f};
    Vector3 frameLight{0.0f, 0.0f, 1.0f};
    Vector3 frameEye{0.0f};
    float frameAmbient = 0.0f;
    int frameSerial = 0;

    // The GL state as this renderer last set it, so that unchanged state is not set
    // again. Forgotten at the start of each frame: others may use the context between.
    static constexpr GLuint UNKNOWN = ~0u;
    GLuint boundProgram = UNKNOWN, boundVao = UNKNOWN, boundArray = UNKNOWN, boundTexture = UNKNOWN;

    void ForgetState() { boundProgram = boundVao = boundArray = boundTexture = UNKNOWN; }
    void SetFrameUniforms(const Matrix4& vp, const Vector3& light, float ambient, const Vector3& eye) {
        frameVp = vp;
        frameLight = light;
        frameEye = eye;
        frameAmbient = ambient;
        ++frameSerial;
    }
    void BindProgram(Program& p) {
        if (boundProgram != p.id) {
            glUseProgram(p.id);
            boundProgram = p.id;
        }
        if (p.serial != frameSerial) {
            glUniformMatrix4fv(p.vp, 1, GL_FALSE, &frameVp[0][0]);
            if (p.lightDir >= 0) glUniform3f(p.lightDir, frameLight.x, frameLight.y, frameLight.z);
            if (p.ambient >= 0) glUniform1f(p.ambient, frameAmbient);
            if (p.eye >= 0) glUniform3f(p.eye, frameEye.x, frameEye.y, frameEye.z);
            p.serial = frameSerial;
        }
    }
    void BindVao(GLuint vao) {
        if (boundVao != vao) {
            glBindVertexArray(vao);
            boundVao = vao;
        }
    }
    void BindArray(GLuint buffer) {
        if (boundArray != buffer) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            boundArray = buffer;
        }
    }
    void BindTexture(GLuint texture) {  // unit 0
        if (boundTexture != texture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture = texture;
        }
    }
    // Cuts the quads pushed since [first] into a run of the pass list.
    void CutQuads(std::vector<Pass>& list, int first, GLuint texture, bool opaque = false, float area = INFINITY) {
        AddQuads(list, first, static_cast<int>(quads.size()) / 4 - first, texture, quadFeatures, opaque, area);
        quadFeatures = 0;
    }
    void DrawQuadPass(const Pass& pass) {
        BindProgram(quadPrograms[pass.features % QUAD_VARIANTS]);
        if (pass.texture) BindTexture(pass.texture);
        BindVao(quadVao);
        glDrawElements(GL_TRIANGLES, pass.count * 6, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(pass.first) * 6u * sizeof(std::uint32_t)));
    }

    GLuint Upload(const Texture& t) {
        Texture::GpuSlot& slot = t.gpu();
        if (slot.handle == 0 || slot.generation != generation) {
            GLuint h = 0;
            glGenTextures(1, &h);
            slot.handle = h;
            slot.generation = generation;
            slot.version = -1;
        }
        if (slot.version != t.version()) {
            BindTexture(slot.handle);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
            UploadMipmaps(t.width(), t.height(), GL_RGBA8, GL_RGBA, t.pixels().data(), mipAbove, mipLevel);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.linearFilter ? GL_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            slot.version = t.version();
        }
        return slot.handle;
    }

    // The smaller levels by a 2 x 2 box filter on the CPU: a software driver's own
    // glGenerateMipmap costs a tenth of a second on the glyph atlas at start.
    // The scratch buffers keep their capacity, so a texture made again in play allocates
    // nothing once one as large was made.
    static void UploadMipmaps(int w, int h, GLenum internal, GLenum format, const std::uint8_t* data,
                              std::vector<std::uint8_t>& above, std::vector<std::uint8_t>& level) {
        if (!data) {
            glGenerateMipmap(GL_TEXTURE_2D);
            return;
        }
        const int channels = format == GL_RED ? 1 : 4;
        above.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * channels);
        for (int lod = 1; w > 1 || h > 1; ++lod) {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            level.assign(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * channels, 0);
            for (int y = 0; y < nh; ++y) {
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int x = 0; x < nw; ++x) {
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    for (int c = 0; c < channels; ++c) {
                        const auto at = [&](int px, int py) {
                            return static_cast<unsigned>(above[(static_cast<std::size_t>(py) * w + px) * channels + c]);
                        };
                        level[(static_cast<std::size_t>(y) * nw + x) * channels + c] =
                            static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                    }
                }
            }
            glTexImage2D(GL_TEXTURE_2D, lod, static_cast<GLint>(internal), nw, nh, 0, format, GL_UNSIGNED_BYTE, level.data());
            above.swap(level);
            w = nw;
            h = nh;
        }
    }

    static GLuint MakeTexture(int w, int h, GLenum internal, GLenum format, const void* data, bool mipmaps) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
        if (mipmaps) {
            std::vector<std::uint8_t> above, level;
            UploadMipmaps(w, h, internal, format, static_cast<const std::uint8_t*>(data), above, level);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    // The canvases' quads, appended to the stream as runs of uiPasses; drawn after
    // the one upload of the frame's quads.
    void BuildUi(Scene& scene, Stats& stats);
    void DrawUi(Scene& scene, Stats& stats);

    // Quad programs sample each pass's texture on unit 0 and the glyphs on unit 1.
    void BindGlyphs() {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fontTexture ? fontTexture : whiteTexture);
        glActiveTexture(GL_TEXTURE0);
    }

    bool QuadRoom(int n) const { return static_cast<int>(quads.size()) / 4 + n <= MAX_QUADS; }

    void PushQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u0, float v0, float u1,
                  float v1, const Color& col, QuadMode mode, const QuadShape& s = {}) {
        // a top-left, b top-right, c bottom-right, d bottom-left as seen on screen.
        const std::uint8_t r = Byte(col.r), g = Byte(col.g), bl = Byte(col.b), al = Byte(col.a);
        const float md = static_cast<float>(mode);
        quadFeatures |= (mode == QuadMode::Textured ? QUAD_TEXTURED : mode == QuadMode::Glyph ? QUAD_GLYPHS : 0u) |
                        (s.radius > 0.0f ? QUAD_CORNERS : 0u);
        quads.push_back({a.x, a.y, a.z, u0, v0, r, g, bl, al, s.x0, s.y0, s.halfWidth, s.halfHeight, s.radius, md});
        quads.push_back({b.x, b.y, b.z, u1, v0, r, g, bl, al, s.x1, s.y0, s.halfWidth, s.halfHeight, s.radius, md});
        quads.push_back({c.x, c.y, c.z, u1, v1, r, g, bl, al, s.x1, s.y1, s.halfWidth, s.halfHeight, s.radius, md});
        quads.push_back({d.x, d.y, d.z, u0, v1, r, g, bl, al, s.x0, s.y1, s.halfWidth, s.halfHeight, s.radius, md});
    }
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {
    Impl& m = *_impl;
    m.generation = g_nextGeneration++;
#ifndef __EMSCRIPTEN__  // a WebGL2 context is all of GLSL ES 3.00
    if (epoxy_gl_version() < 33) {
        _error = "OpenGL 3.3 is not available (context reports " + std::to_string(epoxy_gl_version()) + ")";
        Log::Error("Renderer: %s", _error.c_str());
        return;
    }
#endif
    // Locations and samplers are looked up once here, never during a frame.
    auto make = [&](Impl::Program& p, const char* vs, const std::string& fs) {
        p.id = _error.empty() ? Link(vs, fs.c_str(), _error) : 0;
        if (!p.id) return;
        p.vp = glGetUniformLocation(p.id, "uVp");
        p.lightDir = glGetUniformLocation(p.id, "uLightDir");
        p.ambient = glGetUniformLocation(p.id, "uAmbient");
        p.eye = glGetUniformLocation(p.id, "uEye");
        glUseProgram(p.id);
        glUniform1i(glGetUniformLocation(p.id, "uTex"), 0);
        glUniform1i(glGetUniformLocation(p.id, "uGlyphs"), 1);
    };
    make(m.meshPrograms[0], MESH_VS, FragmentSource(MESH_FS, "#define TEXTURED 0\n"));
    make(m.meshPrograms[1], MESH_VS, FragmentSource(MESH_FS, "#define TEXTURED 1\n"));
    make(m.spherePrograms[0], SPHERE_VS, FragmentSource(SPHERE_FS, "#define TEXTURED 0\n"));
    make(m.spherePrograms[1], SPHERE_VS, FragmentSource(SPHERE_FS, "#define TEXTURED 1\n"));
    {
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        m.castSpheres = samples == 0;
    }
    for (unsigned f = 0; f < QUAD_VARIANTS; ++f) {
        const std::string defines = std::string("#define HAS_TEXTURED ") + ((f & QUAD_TEXTURED) ? "1" : "0") +
                                    "\n#define HAS_GLYPHS " + ((f & QUAD_GLYPHS) ? "1" : "0") + "\n#define HAS_CORNERS " +
                                    ((f & QUAD_CORNERS) ? "1" : "0") + "\n";
        make(m.quadPrograms[f], QUAD_VS, FragmentSource(QUAD_FS, defines.c_str()));
    }
    glUseProgram(0);
    if (!_error.empty()) {
        Log::Error("Renderer: %s", _error.c_str());
        return;
    }
    glGenBuffers(1, &m.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(MAX_INSTANCES * sizeof(MeshInstance)), nullptr, GL_STREAM_DRAW);

    for (int i = 0; i < PRIMITIVE_TYPE_COUNT; ++i) {
        const Mesh mesh = Mesh::Build(static_cast<PrimitiveType>(i));
        Impl::GpuMesh& g = m.meshes[static_cast<std::size_t>(i)];
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        g.indexCount = static_cast<GLsizei>(mesh.indices.size());
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        for (GLuint a = 3; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }

    auto setupQuadLayout = [] {
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, r)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, lx)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, halfWidth)));
    };
    glGenVertexArrays(1, &m.quadVao);
    glBindVertexArray(m.quadVao);
    glGenBuffers(1, &m.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(MAX_QUADS * 4 * sizeof(QuadVertex)), nullptr, GL_STREAM_DRAW);
    {
        std::vector<std::uint32_t> idx;
        idx.reserve(MAX_QUADS * 6);
        for (std::uint32_t q = 0; q < MAX_QUADS; ++q) {
            const std::uint32_t b = q * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glGenBuffers(1, &m.quadIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    setupQuadLayout();
    glGenVertexArrays(1, &m.lineVao);
    glBindVertexArray(m.lineVao);
    glGenBuffers(1, &m.lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(DebugLines::CAPACITY * 2 * sizeof(QuadVertex)), nullptr,
                 GL_STREAM_DRAW);
    setupQuadLayout();
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    m.whiteTexture = Impl::MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white, false);
    {
        auto disc = Texture::SoftCircle(64);
        m.discTexture = Impl::MakeTexture(disc->width(), disc->height(), GL_RGBA8, GL_RGBA, disc->pixels().data(), true);
    }
    std::string fontError;
    if (m.font.Load(Font::DEFAULT_PATH, FONT_PIXEL_SIZE, fontError)) {
        m.fontTexture = Impl::MakeTexture(m.font.atlasWidth(), m.font.atlasHeight(), GL_R8, GL_RED, m.font.atlas().data(), true);
    } else {
        Log::Error("Renderer: world text disabled: %s", fontError.c_str());
    }

    m.quads.reserve(MAX_QUADS * 4);
    m.lines.reserve(DebugLines::CAPACITY * 2);
    m.opaque.reserve(2048);
    m.instances.reserve(MAX_INSTANCES);
    m.batches.reserve(MAX_INSTANCES);
    m.transparent.reserve(2048);
    m.passes.reserve(2048);
    m.uiPasses.reserve(2048);
    g_liveGeneration = m.generation;
    Texture::SetReleaseHook(&ReleaseTexture);
    _ok = true;
}

GlRenderer::~GlRenderer() {
    Impl& m = *_impl;
    if (g_liveGeneration == m.generation) {
        g_liveGeneration = 0;
        Texture::SetReleaseHook(nullptr);
    }
    if (!_ok) return;
    for (auto& g : m.meshes) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        glDeleteVertexArrays(1, &g.vao);
    }
    glDeleteBuffers(1, &m.instanceVbo);
    glDeleteBuffers(1, &m.quadVbo);
    glDeleteBuffers(1, &m.quadIbo);
    glDeleteVertexArrays(1, &m.quadVao);
    glDeleteBuffers(1, &m.lineVbo);
    glDeleteVertexArrays(1, &m.lineVao);
    const GLuint textures[3] = {m.whiteTexture, m.discTexture, m.fontTexture};
    glDeleteTextures(3, textures);
    for (const Impl::Program& p : m.meshPrograms) glDeleteProgram(p.id);
    for (const Impl::Program& p : m.spherePrograms) glDeleteProgram(p.id);
    for (const Impl::Program& p : m.quadPrograms) glDeleteProgram(p.id);
}

void GlRenderer::Render(Scene& scene) {
    Impl& m = *_impl;
    _stats = Stats{};
    const int width = scene.input.screenWidth(), height = scene.input.screenHeight();
    glViewport(0, 0, width, height);
    Camera* cam = Camera::main(scene);
    const Color bg = cam ? cam->backgroundColor : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.ForgetState();
    m.quadFeatures = 0;
    if (!_ok || !cam) {
        if (_ok) {
            m.quads.clear();
            m.BuildUi(scene, _stats);
            if (!m.quads.empty()) {
                m.BindArray(m.quadVbo);
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.quads.size() * sizeof(QuadVertex)), m.quads.data());
            }
            m.BindGlyphs();
            m.DrawUi(scene, _stats);
            m.BindVao(0);
        }
        scene.render.lines.EndFrame(scene.time.unscaledDeltaTime);
        return;
    }

    const Matrix4 view = cam->viewMatrix();
    const Matrix4 vp = cam->projectionMatrix() * view;
    const Vector3 camRight(view[0][0], view[1][0], view[2][0]);
    const Vector3 camUp(view[0][1], view[1][1], view[2][1]);
    auto depthOf = [&](const Vector3& p) { return -(view * Vector4(p, 1.0f)).z; };
    // What lies wholly outside the view costs the driver its vertices and gives no pixel.
    const Frustum frustum(vp);
    auto mayShow = [&](const Matrix4& model, float localRadius) {
        return frustum.MayShow(Vector3(model[3]), Frustum::BoundingRadius(model, localRadius));
    };

    m.opaque.clear();
    m.transparent.clear();
    m.quads.clear();
    m.lines.clear();
    int order = 0;

    for (const MeshRenderer* r : scene.render.meshes()) {
        const Material* mat = r->sharedMaterial.get();
        DrawItem item{};
        item.kind = ItemKind::Mesh;
        item.mesh = r;
        item.model = r->transform().localToWorldMatrix();
        if (!mayShow(item.model, Mesh::BoundingRadius(r->mesh))) continue;
        item.depth = depthOf(Vector3(item.model[3]));
        item.order = order++;
        item.texture = mat && mat->mainTexture ? m.Upload(*mat->mainTexture) : 0;
        if (mat && mat->transparent()) {
            m.transparent.push_back(item);
        } else {
            m.opaque.push_back(item);
        }
    }

    // localRadius < 0: not tested here.
    auto addItem = [&](ItemKind kind, const void* source, const Transform& t, int sortingOrder, float localRadius,
                       float textWidth = 0.0f) {
        DrawItem item{};
        item.kind = kind;
        item.textWidth = textWidth;
        item.source = source;
        item.model = t.localToWorldMatrix();
        if (localRadius >= 0.0f && !mayShow(item.model, localRadius)) return;
        item.depth = depthOf(Vector3(item.model[3]));
        item.sortingOrder = sortingOrder;
        item.order = order++;
        m.transparent.push_back(item);
    };
    for (const SpriteRenderer* sp : scene.render.sprites()) {
        addItem(ItemKind::Sprite, sp, sp->transform(), sp->sortingOrder, glm::length(sp->size) * 0.5f);
    }
    if (m.font.loaded()) {
        for (const TextMesh* t : scene.render.texts()) {
            if (t->text.empty()) continue;
            // The glyphs lie within the line's width from wherever the alignment puts it,
            // give or take a glyph cell (overhangs, the cell above the baseline).
            const float width = static_cast<float>(m.font.TextWidth(t->text.data(), t->text.size()));
            const float reach = t->alignment == TextAlignment::Center ? width * 0.5f : width;
            const float cell = static_cast<float>(m.font.lineHeight() + m.font.ascent());
            const float extent = std::hypot(reach + cell, cell);
            addItem(ItemKind::Text, t, t->transform(), t->sortingOrder, extent * t->characterSize / static_cast<float>(m.font.capHeight()),
                    width);
        }
    } else if (!m.fontWarned && !scene.render.texts().empty()) {
        m.fontWarned = true;
        Log::Error("Renderer: no font; world text is not drawn");
    }
    for (const ParticleSystem* ps : scene.render.particles()) {
        // Particles live in world space: each is tested as it is drawn.
        if (ps->particleCount() > 0) addItem(ItemKind::Particles, ps, ps->transform(), ps->sortingOrder, -1.0f);
    }

    // Quads of one item, in world space; returns the texture they sample.
    const float invW = m.font.loaded() ? 1.0f / static_cast<float>(m.font.atlasWidth()) : 0.0f;
    const float invH = m.font.loaded() ? 1.0f / static_cast<float>(m.font.atlasHeight()) : 0.0f;
    bool emittedOpaque = false;  // the item's quads hide what is under them
    auto emitQuads = [&](const DrawItem& item) -> GLuint {
        emittedOpaque = false;
        const Matrix4& model = item.model;
        auto at = [&](float x, float y) { return Vector3(model * Vector4(x, y, 0.0f, 1.0f)); };
        if (item.kind == ItemKind::Sprite) {
            const auto* sp = static_cast<const SpriteRenderer*>(item.source);
            if (!m.QuadRoom(1)) return 0;
            const float hx = sp->size.x * 0.5f, hy = sp->size.y * 0.5f;
            // Screen-left is the object's +x in the world's view.
            QuadShape shape{hx, hy, -hx, -hy, hx, hy, std::clamp(sp->cornerRadius, 0.0f, std::min(hx, hy))};
            // Full alpha without cut corners: blending would only copy the colour.
            emittedOpaque = Byte(sp->color.a) == 255 && shape.radius <= 0.0f && (!sp->sprite || !sp->sprite->hasAlpha());
            m.PushQuad(at(hx, hy), at(-hx, hy), at(-hx, -hy), at(hx, -hy), 0, 0, 1, 1, sp->color,
                       sp->sprite ? QuadMode::Textured : QuadMode::Solid, shape);
            ++_stats.sprites;
            return sp->sprite ? m.Upload(*sp->sprite) : 0;
        }
        if (item.kind == ItemKind::Text) {
            const auto* t = static_cast<const TextMesh*>(item.source);
            const std::size_t len = t->text.size();
            if (!m.QuadRoom(static_cast<int>(len))) return 0;
            const float scale = t->characterSize / static_cast<float>(m.font.capHeight());
            const float width = item.textWidth;
            float pen = t->alignment == TextAlignment::Left    ? 0.0f
                        : t->alignment == TextAlignment::Right ? -width
                                                               : -width * 0.5f;
            // Cell top above the centre line of the capitals, in font pixels.
            const float top = static_cast<float>(m.font.ascent()) - static_cast<float>(m.font.capHeight()) * 0.5f;
            for (std::size_t i = 0; i < len;) {
                const Font::Glyph& g = m.font.GlyphFor(utf8::Next(t->text, i));
                if (g.w > 0) {
                    // Reading right runs along the object's -x.
                    const float left = pen + static_cast<float>(g.offsetX);
                    const float x0 = -left * scale, x1 = -(left + static_cast<float>(g.w)) * scale;
                    const float y0 = (top - static_cast<float>(g.offsetY)) * scale;
                    const float y1 = (top - static_cast<float>(g.offsetY + g.h)) * scale;
                    m.PushQuad(at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), static_cast<float>(g.x) * invW,
                               static_cast<float>(g.y) * invH, static_cast<float>(g.x + g.w) * invW,
                               static_cast<float>(g.y + g.h) * invH, t->color, QuadMode::Glyph);
                    ++_stats.glyphs;
                }
                pen += static_cast<float>(g.advance);
            }
            ++_stats.texts;
            return 0;
        }
        const auto* ps = static_cast<const ParticleSystem*>(item.source);
        const ParticleSystem::Particle* p = ps->particles();
        const int n = ps->particleCount();
        for (int i = 0; i < n && m.QuadRoom(1); ++i) {
            const float h = ps->SizeOf(p[i]) * 0.5f;
            const Vector3 r = camRight * h, u = camUp * h, c = p[i].position;
            if (!frustum.MayShow(c, h * 1.4142136f)) continue;
            m.PushQuad(c - r + u, c + r + u, c + r - u, c - r - u, 0, 0, 1, 1, ps->ColorOf(p[i]), QuadMode::Textured);
            ++_stats.particles;
        }
        return ps->texture ? m.Upload(*ps->texture) : m.discTexture;
    };

    // Opaque: batched by primitive and texture, front to back within a batch.
    std::sort(m.opaque.begin(), m.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh->mesh != b.mesh->mesh) return a.mesh->mesh < b.mesh->mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    std::sort(m.transparent.begin(), m.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });

    Vector3 light = scene.render.lightDirection;
    light = glm::length(light) > 1e-6f ? glm::normalize(light) : Vector3(0, 0, 1);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Meshes are closed or face the camera; culling their backs halves the raster work
    // on a software rasteriser. Quads (sprites, text, particles) stay two-sided.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);

    m.instances.clear();
    m.batches.clear();
    auto writeInstance = [&](const DrawItem& item) {
        static const Material WHITE;
        const Material& mat = item.mesh->sharedMaterial ? *item.mesh->sharedMaterial : WHITE;
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
        MeshInstance inst{};
        const float* mm = &item.model[0][0];
        std::copy(mm, mm + 16, inst.model);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) inst.normal[c * 4 + r] = normal[c][r];
        inst.color[0] = mat.color.r;
        inst.color[1] = mat.color.g;
        inst.color[2] = mat.color.b;
        inst.color[3] = mat.color.a;
        inst.flags[0] = mat.lit ? 1.0f : 0.0f;
        inst.flags[1] = item.texture ? 1.0f : 0.0f;
        m.instances.push_back(inst);
        return static_cast<int>(m.instances.size()) - 1;
    };
    for (const DrawItem& item : m.opaque) {
        if (static_cast<int>(m.instances.size()) >= MAX_INSTANCES) break;
        const int index = writeInstance(item);
        Impl::Batch* last = m.batches.empty() ? nullptr : &m.batches.back();
        if (last && last->mesh == item.mesh->mesh && last->texture == item.texture) {
            ++last->count;
        } else {
            m.batches.push_back({item.mesh->mesh, item.texture, index, 1});
        }
    }
    m.passes.clear();
    for (const DrawItem& item : m.transparent) {
        if (item.kind == ItemKind::Mesh) {
            if (static_cast<int>(m.instances.size()) < MAX_INSTANCES) {
                m.passes.push_back({true, item.mesh->mesh, writeInstance(item), 1, item.texture, 0, false, 0.0f});
            }
            continue;
        }
        const int first = static_cast<int>(m.quads.size()) / 4;
        const GLuint texture = emitQuads(item);
        m.CutQuads(m.passes, first, texture, emittedOpaque);
    }
    // The UI's quads join the stream now, so that the frame's vertices go up in one
    // upload before any draw: a second upload into a buffer the frame already draws
    // from makes the driver finish those draws first.
    m.BuildUi(scene, _stats);
    if (!m.instances.empty()) {
        m.BindArray(m.instanceVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.instances.size() * sizeof(MeshInstance)),
                        m.instances.data());
    }
    if (!m.quads.empty()) {
        m.BindArray(m.quadVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.quads.size() * sizeof(QuadVertex)), m.quads.data());
    }

    m.SetFrameUniforms(vp, light, scene.render.ambient, cam->transform().position());
    auto drawInstances = [&](PrimitiveType type, GLuint texture, int first, int count) {
        // A cast sphere draws a quad that holds its outline (see SPHERE_VS).
        const bool cast = type == PrimitiveType::Sphere && m.castSpheres;
        const Impl::GpuMesh& g = m.meshes[static_cast<std::size_t>(cast ? PrimitiveType::Quad : type)];
        m.BindProgram((cast ? m.spherePrograms : m.meshPrograms)[texture ? 1 : 0]);
        m.BindVao(g.vao);
        m.BindArray(m.instanceVbo);
        // GL 3.3 has no base instance: point the instance attributes at the batch instead.
        const std::uintptr_t base = static_cast<std::uintptr_t>(first) * sizeof(MeshInstance);
        auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
        const GLsizei stride = sizeof(MeshInstance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, model) + c * 16));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal) + c * 16));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
        glVertexAttribPointer(11, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, flags)));
        if (texture) m.BindTexture(texture);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++_stats.drawCalls;
        _stats.meshes += count;
    };
    for (const Impl::Batch& b : m.batches) drawInstances(b.mesh, b.texture, b.first, b.count);

    // Lines and quads share the streaming layout; upload both before drawing.
    const DebugLines& dl = scene.render.lines;
    for (int i = 0; i < dl.count(); ++i) {
        const DebugLines::Line& l = dl[i];
        const std::uint8_t r = Byte(l.color.r), g = Byte(l.color.g), b = Byte(l.color.b), a = Byte(l.color.a);
        const float solid = static_cast<float>(QuadMode::Solid);
        m.lines.push_back({l.start.x, l.start.y, l.start.z, 0, 0, r, g, b, a, 0, 0, 0, 0, 0, solid});
        m.lines.push_back({l.end.x, l.end.y, l.end.z, 0, 0, r, g, b, a, 0, 0, 0, 0, 0, solid});
    }
    m.BindGlyphs();
    glDisable(GL_CULL_FACE);
    if (!m.lines.empty()) {
        m.BindArray(m.lineVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.lines.size() * sizeof(QuadVertex)), m.lines.data());
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m.BindProgram(m.quadPrograms[0]);
        m.BindVao(m.lineVao);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(m.lines.size()));
        ++_stats.drawCalls;
        _stats.lines = dl.count();
    }

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    bool culling = false, blending = true;
    for (const Pass& pass : m.passes) {
        if (pass.mesh != culling) {  // meshes cull their backs, quads are two-sided
            culling = pass.mesh;
            culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        }
        if (pass.opaque == blending) {
            blending = !pass.opaque;
            blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        }
        if (pass.mesh) {
            drawInstances(pass.type, pass.texture, pass.first, 1);
            continue;
        }
        m.DrawQuadPass(pass);
        ++_stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    m.DrawUi(scene, _stats);
    m.BindVao(0);
    const bool full = static_cast<int>(m.instances.size()) >= MAX_INSTANCES || !m.QuadRoom(1);
    if (full && !m.overflowWarned) {
        m.overflowWarned = true;
        Log::Error("Renderer: more than %d meshes or %d quads in a frame; the rest are not drawn", MAX_INSTANCES, MAX_QUADS);
    }
    scene.render.lines.EndFrame(scene.time.unscaledDeltaTime);
}

// The canvases over the finished 3D frame: screen-pixel quads in the UI's own order,
// no depth, alpha blended; appended after the frame's world quads in the stream.
void GlRenderer::Impl::BuildUi(Scene& scene, Stats& stats) {
    uiPasses.clear();
    quadFeatures = 0;
    if (scene.ui.canvases().empty()) return;
    const std::vector<UiWorld::Node>& nodes = scene.ui.BuildNodes();
    if (nodes.empty()) return;
    const int width = scene.input.screenWidth(), height = scene.input.screenHeight();
    const float scale = Canvas::ScaleFor(width, height);
    // The UI's quads are in screen pixels, so their runs know how much they cover.
    float area = 0.0f;
    auto addPass = [&](int first, GLuint texture, bool opaque = false) {
        CutQuads(uiPasses, first, texture, opaque, area);
        area = 0.0f;
    };
    // Clipping is done on the quads themselves (cut with their texture and shape
    // coordinates), so scroll views need no scissor state and do not split the batches.
    // A turned element is laid out and clipped unturned, then its corners are turned:
    // the shape coordinates ride along, so rounded corners and fills stay right.
    const UiRect* clip = nullptr;
    const UiAffine* turn = nullptr;
    UiAffine nodeTurn;
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                    QuadMode mode, QuadShape shape) {
        if (x1 <= x0 || y1 <= y0) return;
        if (clip) {
            const float cx0 = std::max(x0, clip->x), cx1 = std::min(x1, clip->x + clip->width);
            const float cy0 = std::max(y0, clip->y), cy1 = std::min(y1, clip->y + clip->height);
            if (cx1 <= cx0 || cy1 <= cy0) return;
            auto cut = [](float& a0, float& a1, float from, float to, float c0, float c1) {
                const float d = (a1 - a0) / (to - from);
                a1 = a0 + (c1 - from) * d;
                a0 = a0 + (c0 - from) * d;
            };
            cut(u0, u1, x0, x1, cx0, cx1);
            cut(v0, v1, y0, y1, cy0, cy1);
            cut(shape.x0, shape.x1, x0, x1, cx0, cx1);
            cut(shape.y0, shape.y1, y0, y1, cy0, cy1);
            x0 = cx0, x1 = cx1, y0 = cy0, y1 = cy1;
        }
        area += (x1 - x0) * (y1 - y0) * (turn ? std::abs(turn->a * turn->d - turn->b * turn->c) : 1.0f);
        if (turn) {
            auto at = [&](float x, float y) {
                const Vector2 p = turn->Apply({x, y});
                return Vector3(p.x, p.y, 0.0f);
            };
            PushQuad(at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), u0, v0, u1, v1, c, mode, shape);
            return;
        }
        PushQuad(Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0), u0, v0, u1, v1, c, mode,
                 shape);
    };
    const float invW = font.loaded() ? 1.0f / static_cast<float>(font.atlasWidth()) : 0.0f;
    const float invH = font.loaded() ? 1.0f / static_cast<float>(font.atlasHeight()) : 0.0f;

    for (const UiWorld::Node& n : nodes) {
        if (n.alpha <= 0.0f) continue;
        clip = n.clipped ? &n.clip : nullptr;
        nodeTurn = n.rect->screenDrawTransform();
        turn = nodeTurn.IsIdentity() ? nullptr : &nodeTurn;
        if (const UiImage* img = n.object->GetComponent<UiImage>(); img && img->enabled() && QuadRoom(1)) {
            const UiRect r = n.rect->screenRect();
            float x = 0.0f, w = 0.0f;
            UiImage::FillRect(r.x, r.width, img->fillAmount, x, w);
            Color c = img->color;
            c.a *= n.alpha;
            if (w > 0.0f && c.a > 0.0f) {
                const int first = static_cast<int>(quads.size()) / 4;
                const float u1 = r.width > 0.0f ? w / r.width : 0.0f;
                // The corners belong to the whole rect; a fill shows the left part of it.
                QuadShape shape;
                shape.halfWidth = r.width * 0.5f;
                shape.halfHeight = r.height * 0.5f;
                shape.radius = std::clamp(img->cornerRadius * scale, 0.0f, std::min(shape.halfWidth, shape.halfHeight));
                shape.x0 = x - (r.x + shape.halfWidth);
                shape.x1 = shape.x0 + w;
                shape.y0 = -shape.halfHeight;
                shape.y1 = shape.halfHeight;
                quad(x, r.y, x + w, r.y + r.height, 0.0f, 0.0f, u1, 1.0f, c,
                     img->sprite ? QuadMode::Textured : QuadMode::Solid, shape);
                const bool opaque = Byte(c.a) == 255 && shape.radius <= 0.0f && (!img->sprite || !img->sprite->hasAlpha());
                addPass(first, img->sprite ? Upload(*img->sprite) : 0, opaque);
                ++stats.uiImages;
            }
        }
        const Label* label = n.object->GetComponent<Label>();
        if (!label || !label->enabled() || label->plain().empty() || !font.loaded()) continue;
        const std::string& text = label->plain();
        if (!QuadRoom(static_cast<int>(text.size()) * 2)) continue;
        const UiRect r = n.rect->screenRect();
        float px = label->fontSize * scale / static_cast<float>(FONT_PIXEL_SIZE);
        if (label->shrinkToFit && !label->wrap && px > 0.0f) {
            const float width = static_cast<float>(font.TextWidth(text.data(), text.size()));
            if (width * px > r.width && width > 0.0f) px = r.width / width;
        }
        const float maxWidth = px > 0.0f ? r.width / px : 0.0f;  // in font pixels, as lines are measured
        text::Line line = text::NextLine(font, text, 0, label->wrap, maxWidth);
        const int lineCount = line.last ? 1 : text::CountLines(font, text, label->wrap, maxWidth);
        const float lineStep = static_cast<float>(font.lineHeight()) * px;
        // The block of lines centred on the rect's middle line, the capitals of a single
        // line exactly on it.
        float cellTop = r.y + r.height * 0.5f - static_cast<float>(lineCount - 1) * 0.5f * lineStep +
                        static_cast<float>(font.capHeight()) * px * 0.5f - static_cast<float>(font.ascent()) * px;
        const float boldShift = std::max(1.0f, label->fontSize * scale * 0.04f);
        const int first = static_cast<int>(quads.size()) / 4;
        const std::vector<Label::Run>& runs = label->runs();
        std::size_t runIndex = 0;
        auto runColor = [&](const Label::Run& run) {
            Color c = run.hasColor ? run.color : label->color;
            c.a = (run.hasColor ? label->color.a : c.a) * n.alpha;
            return c;
        };
        Color c = runs.empty() ? label->color : runColor(runs[0]);
        for (;;) {
            const float textWidth = static_cast<float>(line.width) * px;
            float pen = label->alignment == Label::Alignment::Left    ? r.x
                        : label->alignment == Label::Alignment::Right ? r.x + r.width - textWidth
                                                                      : r.x + (r.width - textWidth) * 0.5f;
            const std::string_view shown(text.data(), line.end);
            for (std::size_t i = line.begin; i < line.end;) {
                // Runs are in byte order and lines move forward, so the run only advances.
                while (runIndex + 1 < runs.size() &&
                       i >= static_cast<std::size_t>(runs[runIndex].start + runs[runIndex].length)) {
                    c = runColor(runs[++runIndex]);
                }
                const bool bold = runIndex < runs.size() && runs[runIndex].bold;
                const Font::Glyph& g = font.GlyphFor(utf8::Next(shown, i));
                if (g.w > 0) {
                    const float x0 = pen + static_cast<float>(g.offsetX) * px, x1 = x0 + static_cast<float>(g.w) * px;
                    const float y0 = cellTop + static_cast<float>(g.offsetY) * px, y1 = y0 + static_cast<float>(g.h) * px;
                    const float u0 = static_cast<float>(g.x) * invW, v0 = static_cast<float>(g.y) * invH;
                    const float u1 = static_cast<float>(g.x + g.w) * invW, v1 = static_cast<float>(g.y + g.h) * invH;
                    quad(x0, y0, x1, y1, u0, v0, u1, v1, c, QuadMode::Glyph, {});
                    // The atlas is already bold; <b> thickens it by a second, shifted copy.
                    if (bold) quad(x0 + boldShift, y0, x1 + boldShift, y1, u0, v0, u1, v1, c, QuadMode::Glyph, {});
                }
                pen += static_cast<float>(g.advance) * px;
            }
            if (line.last) break;
            line = text::NextLine(font, text, line.next, label->wrap, maxWidth);
            cellTop += lineStep;
        }
        addPass(first, 0);
        ++stats.uiLabels;
    }
}

// Draws the runs BuildUi made, from the stream already uploaded.
void GlRenderer::Impl::DrawUi(Scene& scene, Stats& stats) {
    if (uiPasses.empty()) return;
    const int width = scene.input.screenWidth(), height = scene.input.screenHeight();
    // Screen pixels, origin top-left, as the rects are laid out.
    const Matrix4 ortho = glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    SetFrameUniforms(ortho, frameLight, frameAmbient, frameEye);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool blending = true;
    for (const Pass& pass : uiPasses) {
        if (pass.opaque == blending) {
            blending = !pass.opaque;
            blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        }
        DrawQuadPass(pass);
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

bool GlRenderer::castsSpheres() const { return _impl->castSpheres; }
void GlRenderer::SetCastSpheres(bool on) { _impl->castSpheres = on; }

IFrameRenderer::FrameCounts GlRenderer::lastFrameCounts() const {
    FrameCounts counts;
    counts.drawCalls = _stats.drawCalls;
    counts.objectsDrawn = _stats.meshes + _stats.sprites + _stats.texts + _stats.particles + _stats.uiImages + _stats.uiLabels;
    return counts;
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4u;
    rgba.resize(row * static_cast<std::size_t>(height));
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL counts rows from the bottom.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
    }
    return true;
}
