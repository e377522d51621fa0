#include "engine/render/GlRenderDevice.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// Desktop GL 3.3 core; a web build swaps in "#version 300 es" with a default precision.
#ifdef DEEPLINE_GLES
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

// BATCH: several sub-meshes in one buffer, each vertex naming its part's matrices.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
#ifdef BATCH
layout(location = 3) in float aPart;
uniform mat4 uMVP[BATCH];
uniform mat3 uNormalMat[BATCH];
#else
uniform mat4 uMVP;
uniform mat3 uNormalMat;
#endif
out vec3 vNormal;
out vec2 vUV;
void main() {
#ifdef BATCH
    int i = int(aPart + 0.5);
    vNormal = uNormalMat[i] * aNormal;
    gl_Position = uMVP[i] * vec4(aPos, 1.0);
#else
    vNormal = uNormalMat * aNormal;
    gl_Position = uMVP * vec4(aPos, 1.0);
#endif
    vUV = aUV;
}
)";

constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec2 vUV;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform sampler2D uMaskTex;
uniform float uUseMask;
uniform float uLit;
uniform vec3 uLightDir;
out vec4 fragColor;
void main() {
    vec4 c = uColor * texture(uMainTex, vUV);
    if (uUseMask > 0.5) c.a *= texture(uMaskTex, vUV).r;
    if (uLit > 0.5 && dot(vNormal, vNormal) > 1e-8) {
        float d = max(dot(normalize(vNormal), -uLightDir), 0.0);
        c.rgb *= 0.55 + 0.45 * d;
    }
    fragColor = c;
}
)";

constexpr const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec2 aRadiusAfr;
uniform mat4 uVP;
out vec2 vUV;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vRadiusAfr;
void main() {
    vUV = aUV;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vRadiusAfr = aRadiusAfr;
    gl_Position = uVP * vec4(aPos, 1.0);
}
)";

constexpr const char* kQuadFs = R"(
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec2 vRadiusAfr;
uniform sampler2D uTex;
uniform float uCutoff;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUV);
    if (vRadiusAfr.y > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = vColor * t;
    float r = vRadiusAfr.x;
    if (r > 0.0) {
        vec2 q = abs(vLocal) - vHalf + vec2(r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        float w = max(fwidth(d), 1e-6);
        c.a *= clamp(0.5 - d / w, 0.0, 1.0);
    }
#ifdef MASK_PASS
    if (c.a <= uCutoff) discard;
#endif
    fragColor = c;
}
)";

// The same colour for quads with square corners and their alpha from the texture's: fewer
// values to interpolate and nothing to branch on, for the layers that fill the screen.
constexpr const char* kPlainQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uVP;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uVP * vec4(aPos, 1.0);
}
)";

constexpr const char* kPlainQuadFs = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTex, vUV);
}
)";

// Masks shaped by their geometry write only the stencil: no colour is computed.
constexpr const char* kStencilVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uVP;
void main() {
    gl_Position = uVP * vec4(aPos, 1.0);
}
)";

constexpr const char* kStencilFs = R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

GLuint Compile(GLenum type, const char* body) {
    GLuint s = glCreateShader(type);
    const char* src[2] = {kHeader, body};
    glShaderSource(s, 2, src, nullptr);
    glCompileShader(s);
    return s;
}

#ifndef GL_COMPLETION_STATUS_KHR
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif

// A program being built: its shaders are compiled and linked without asking for their status
// (each question waits for the driver, and in a browser for the GPU process), so the driver
// can build all of them at once; Check asks once they are all under way.
struct PendingProgram {
    GLuint program = 0, vs = 0, fs = 0;

    PendingProgram(const char* vsBody, const char* fsBody, const char* defines = "",
                   const char* vsDefines = "")
        : vs(Compile(GL_VERTEX_SHADER, (std::string(vsDefines) + vsBody).c_str())),
          fs(Compile(GL_FRAGMENT_SHADER, (std::string(defines) + fsBody).c_str())) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
    }

    // True once the driver has finished (always, without the parallel-compile extension).
    bool Done(bool parallel) const {
        if (!parallel || !vs) return true;
        GLint done = 0;
        glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done);
        return done != 0;
    }

    // The linked program; throws with the compiler's or linker's log when it failed.
    GLuint Check() {
        if (!vs) return program;
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        std::string error;
        if (!ok) {
            char log[2048] = {};
            for (GLuint s : {vs, fs}) {
                GLint compiled = 0;
                glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
                if (!compiled && error.empty()) {
                    glGetShaderInfoLog(s, sizeof log, nullptr, log);
                    error = std::string("shader does not compile: ") + log;
                }
            }
            if (error.empty()) {
                glGetProgramInfoLog(program, sizeof log, nullptr, log);
                error = std::string("shader program does not link: ") + log;
            }
        }
        glDetachShader(program, vs);
        glDetachShader(program, fs);
        glDeleteShader(vs);
        glDeleteShader(fs);
        vs = fs = 0;
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
            throw std::runtime_error(error);
        }
        return program;
    }
};

// The context builds programs in the background (KHR_parallel_shader_compile).
bool ParallelShaderCompile() {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (e && std::string_view(reinterpret_cast<const char*>(e)).ends_with("KHR_parallel_shader_compile"))
            return true;
    }
    return false;
}

constexpr uint64_t kEvictAfterFrames = 180;

}  // namespace

struct GlRenderDevice::Impl {
    bool offscreen;
    bool leanPrograms = true;
    // Quads are drawn by four programs: masks shaped by alpha discard below the cutoff; masks
    // shaped by geometry compute no colour; quads with square corners and plain alpha take the
    // lean one, the rest the full one. None but the first discards, so the rasteriser can reject
    // fragments by depth and stencil before shading them. On a software rasteriser each value
    // interpolated and each instruction counts for every fragment.
    // Meshes: one sub-mesh a draw (matrices as single uniforms), or a batch of them.
    GLuint meshProgram = 0, batchProgram = 0;
    struct MeshUniforms {
        GLint mvp = -1, normalMat = -1, color = -1, mainTex = -1, maskTex = -1, useMask = -1, lit = -1,
              lightDir = -1;
        void Find(GLuint p) {
            mvp = glGetUniformLocation(p, "uMVP");
            normalMat = glGetUniformLocation(p, "uNormalMat");
            color = glGetUniformLocation(p, "uColor");
            mainTex = glGetUniformLocation(p, "uMainTex");
            maskTex = glGetUniformLocation(p, "uMaskTex");
            useMask = glGetUniformLocation(p, "uUseMask");
            lit = glGetUniformLocation(p, "uLit");
            lightDir = glGetUniformLocation(p, "uLightDir");
        }
    } meshU, batchU;
    struct QuadProgram {
        GLuint id = 0;
        GLint vp = -1, tex = -1;
        QuadProgram() = default;
        explicit QuadProgram(GLuint p)
            : id(p), vp(glGetUniformLocation(p, "uVP")), tex(glGetUniformLocation(p, "uTex")) {}
    };
    QuadProgram quadProgram, maskProgram, plainProgram, stencilProgram;
    GLint uCutoff = -1;
    // The programs until they are checked (CheckPrograms), in the order of programs().
    std::vector<PendingProgram> pending;
    bool parallelCompile = false;
    // Quads stream through one of two vertex buffers: the scene's and the overlay's (the user
    // interface), so the scene's buffer keeps the masks' stencil writes from frame to frame
    // while the builder keeps them (FrameData::maskPass) and only the rest is uploaded.
    struct QuadStream {
        GLuint vao = 0, vbo = 0;
        size_t bytes = 0;      // the buffer's size
        uint64_t pass = 0;     // the mask pass it holds at its start, 0: none
        size_t passQuads = 0;  // that pass's entries
    };
    QuadStream sceneQuads, overlayQuads;
    GLuint quadVao = 0, quadEbo = 0;  // quadVao: the stream being drawn
    size_t quadCapacity = 0;          // quads the index buffer covers
    GLuint white = 0;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fbWidth = 0, fbHeight = 0;
    // The scene's own target when it is drawn below the screen's size (SetSceneScale).
    GLuint sceneFbo = 0, sceneColorRb = 0, sceneDepthRb = 0;
    glm::ivec2 sceneFbSize{0, 0};  // its size
    glm::ivec2 sceneScreen{0, 0};  // the screen's size it was made for
    glm::ivec2 sceneDrawn{0, 0};   // the last scene's size in it
    // Its completeness is asked at the next frame's start, not where it is made: the answer is
    // a wait for the GPU to run every command queued before it (tens of ms in a browser while
    // the first frames' uploads are queued). A target found incomplete is dropped and the scene
    // is drawn at the screen's size from then on.
    bool sceneTargetUnchecked = false;
    bool sceneTargetBroken = false;
    uint64_t frame = 0;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = ~0ull;
        GLenum indexType = GL_UNSIGNED_SHORT;
        std::vector<std::pair<size_t, GLsizei>> subMeshes;  // byte offset, index count
        uint64_t lastUsed = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        uint64_t version = ~0ull;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, GpuMesh> meshes;
    // A batch's vertices (each with its part's index) and indices, kept while its parts (mesh,
    // version, sub-mesh) stay the same: moving them changes only the matrices.
    struct BatchKey {
        uint64_t mesh, version;
        int subMesh;
        bool operator==(const BatchKey&) const = default;
    };
    struct GpuBatch {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<BatchKey> parts;
        GLsizei indexCount = 0;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, GpuBatch> batches;
    std::vector<BatchKey> batchKey;
    std::vector<float> batchVertices;
    std::vector<uint32_t> batchIndices;
    std::vector<Mat4> batchMvp;
    std::vector<glm::mat3> batchNormal;
    std::unordered_map<uint64_t, GpuTexture> textures;

    explicit Impl(bool off) : offscreen(off), parallelCompile(ParallelShaderCompile()) {
        pending.reserve(6);
        pending.emplace_back(kQuadVs, kQuadFs);
        pending.emplace_back(kQuadVs, kQuadFs, "#define MASK_PASS\n");
        pending.emplace_back(kPlainQuadVs, kPlainQuadFs);
        pending.emplace_back(kStencilVs, kStencilFs);
        pending.emplace_back(kMeshVs, kMeshFs);
        pending.emplace_back(kMeshVs, kMeshFs, "",
                             ("#define BATCH " + std::to_string(kMaxMeshBatch) + "\n").c_str());

        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenBuffers(1, &quadEbo);
        for (QuadStream* q : {&sceneQuads, &overlayQuads}) {
            glGenVertexArrays(1, &q->vao);
            glGenBuffers(1, &q->vbo);
            glBindVertexArray(q->vao);
            glBindBuffer(GL_ARRAY_BUFFER, q->vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo);
            const GLsizei stride = sizeof(QuadVertex);
            auto attr = [&](GLuint i, GLint n, GLenum type, GLboolean norm, size_t off) {
                glEnableVertexAttribArray(i);
                glVertexAttribPointer(i, n, type, norm, stride, reinterpret_cast<const void*>(off));
            };
            attr(0, 3, GL_FLOAT, GL_FALSE, offsetof(QuadVertex, position));
            attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(QuadVertex, uv));
            attr(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(QuadVertex, color));
            attr(3, 2, GL_FLOAT, GL_FALSE, offsetof(QuadVertex, local));
            attr(4, 2, GL_FLOAT, GL_FALSE, offsetof(QuadVertex, halfSize));
            attr(5, 2, GL_FLOAT, GL_FALSE, offsetof(QuadVertex, radius));
        }
        quadVao = sceneQuads.vao;
        glBindVertexArray(0);
    }

    bool ProgramsDone() const {
        for (const PendingProgram& p : pending)
            if (!p.Done(parallelCompile)) return false;
        return true;
    }

    // Checks the programs (waiting for the driver if it is still building them) and finds
    // their uniforms; throws when one failed. Nothing once done.
    void CheckPrograms() {
        if (pending.empty()) return;
        std::vector<GLuint> ids;
        std::string error;
        for (PendingProgram& p : pending) {
            try {
                ids.push_back(p.Check());
            } catch (const std::runtime_error& e) {
                if (error.empty()) error = e.what();
                ids.push_back(0);
            }
        }
        pending.clear();
        if (!error.empty()) {
            for (GLuint id : ids) glDeleteProgram(id);
            throw std::runtime_error(error);
        }
        quadProgram = QuadProgram(ids[0]);
        maskProgram = QuadProgram(ids[1]);
        plainProgram = QuadProgram(ids[2]);
        stencilProgram = QuadProgram(ids[3]);
        meshProgram = ids[4];
        batchProgram = ids[5];
        meshU.Find(meshProgram);
        batchU.Find(batchProgram);
        uCutoff = glGetUniformLocation(maskProgram.id, "uCutoff");
    }

    // The frame's quads into the stream's buffer: all of them, or, when the buffer still holds
    // the frame's mask pass at its start, the rest only.
    void UploadQuads(const FrameData& f, QuadStream& q) {
        const size_t bytes = f.quads.size() * sizeof(QuadVertex);
        glBindBuffer(GL_ARRAY_BUFFER, q.vbo);
        const bool keep = f.maskPass != 0 && f.maskPass == q.pass && f.maskQuadEnd == q.passQuads &&
                          f.maskQuadEnd <= f.quads.size() && bytes <= q.bytes;
        if (keep) {
            const size_t from = f.maskQuadEnd * sizeof(QuadVertex);
            if (bytes > from)
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from),
                                static_cast<GLsizeiptr>(bytes - from), f.quads.data() + f.maskQuadEnd);
            return;
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), f.quads.data(), GL_STREAM_DRAW);
        q.bytes = bytes;
        q.pass = f.maskPass;
        q.passQuads = f.maskQuadEnd;
    }

    ~Impl() {
        for (PendingProgram& p : pending) {
            for (GLuint sh : {p.vs, p.fs}) glDeleteShader(sh);
            glDeleteProgram(p.program);
        }
        for (auto& [id, m] : meshes) FreeMesh(m);
        for (auto& [id, b] : batches) FreeBatch(b);
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white);
        for (QuadStream* q : {&sceneQuads, &overlayQuads}) {
            glDeleteBuffers(1, &q->vbo);
            glDeleteVertexArrays(1, &q->vao);
        }
        glDeleteBuffers(1, &quadEbo);
        glDeleteProgram(meshProgram);
        glDeleteProgram(batchProgram);
        for (const QuadProgram* p : {&quadProgram, &maskProgram, &plainProgram, &stencilProgram})
            glDeleteProgram(p->id);
        if (fbo) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteRenderbuffers(1, &colorRb);
            glDeleteRenderbuffers(1, &depthRb);
        }
        DropSceneTarget();
    }

    static void FreeMesh(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }

    static void FreeBatch(GpuBatch& b) {
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
        glDeleteVertexArrays(1, &b.vao);
    }

    // The buffers of a batch of parts, built again only when its parts change.
    GpuBatch& UploadBatch(const MeshPart* parts, uint32_t count) {
        batchKey.clear();
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
        for (uint32_t i = 0; i < count; ++i) {
            const Mesh& m = *parts[i].mesh;
            batchKey.push_back({m.uid(), m.version(), parts[i].subMesh});
            mix(m.uid());
            mix(m.version());
            mix(static_cast<uint64_t>(parts[i].subMesh));
        }
        GpuBatch& g = batches[hash];
        g.lastUsed = frame;
        if (g.vao && g.parts == batchKey) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            const GLsizei stride = 9 * sizeof(float);
            const GLint sizes[4] = {3, 3, 2, 1};
            size_t offset = 0;
            for (GLuint a = 0; a < 4; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(offset));
                offset += static_cast<size_t>(sizes[a]) * sizeof(float);
            }
        }
        glBindVertexArray(g.vao);
        batchVertices.clear();
        batchIndices.clear();
        for (uint32_t p = 0; p < count; ++p) {
            const Mesh& m = *parts[p].mesh;
            size_t n = m.vertexCount();
            const auto& v = m.vertices();
            const auto& nr = m.normals();
            const auto& uv = m.uv();
            uint32_t base = static_cast<uint32_t>(batchVertices.size() / 9);
            for (size_t i = 0; i < n; ++i) {
                Vec3 nn = i < nr.size() ? nr[i] : Vec3(0.0f);
                Vec2 tc = i < uv.size() ? uv[i] : Vec2(0.0f);
                batchVertices.insert(batchVertices.end(), {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, tc.x,
                                                           tc.y, static_cast<float>(p)});
            }
            // Triangles naming a vertex that does not exist are left out, as for a single mesh.
            const auto& t = m.GetTriangles(parts[p].subMesh);
            for (size_t i = 0; i + 2 < t.size(); i += 3)
                if (t[i] < n && t[i + 1] < n && t[i + 2] < n)
                    batchIndices.insert(batchIndices.end(), {base + t[i], base + t[i + 1], base + t[i + 2]});
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(float)),
                     batchVertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchIndices.size() * 4),
                     batchIndices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.parts = batchKey;
        g.indexCount = static_cast<GLsizei>(batchIndices.size());
        return g;
    }

    void BindTarget(int w, int h) {
        if (offscreen && (!fbo || w != fbWidth || h != fbHeight)) {
            if (!fbo) {
                glGenFramebuffers(1, &fbo);
                glGenRenderbuffers(1, &colorRb);
                glGenRenderbuffers(1, &depthRb);
            }
            glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("render: the offscreen framebuffer is incomplete ({} x {})", w, h);
            fbWidth = w;
            fbHeight = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo : 0);
        glViewport(0, 0, w, h);
    }

    // Binds the scene's own target for a scene of `size` pixels, drawn in its lower-left corner.
    // The target only grows (a scale that goes down and up again allocates nothing; allocating is a
    // wait for the GPU), and starts anew for another screen size.
    void BindSceneTarget(glm::ivec2 size, glm::ivec2 screen) {
        if (screen != sceneScreen) DropSceneTarget();
        if (!sceneFbo || size.x > sceneFbSize.x || size.y > sceneFbSize.y) {
            if (!sceneFbo) {
                glGenFramebuffers(1, &sceneFbo);
                glGenRenderbuffers(1, &sceneColorRb);
                glGenRenderbuffers(1, &sceneDepthRb);
            }
            sceneFbSize = glm::max(size, sceneFbSize);
            sceneScreen = screen;
            glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, sceneFbSize.x, sceneFbSize.y);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sceneFbSize.x, sceneFbSize.y);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      sceneDepthRb);
            sceneTargetUnchecked = true;
        }
        sceneDrawn = size;
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glViewport(0, 0, size.x, size.y);
        // The clear and the drawing stay in the scene's corner of a larger target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, size.x, size.y);
    }

    // Drawing into the target made on an earlier frame needs it complete; asked once a target.
    void CheckSceneTarget() {
        if (!sceneTargetUnchecked || !sceneFbo) return;
        sceneTargetUnchecked = false;
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo : 0);
        if (status == GL_FRAMEBUFFER_COMPLETE) return;
        Log::Error(
            "render: the scene's framebuffer is incomplete ({} x {}, status {:#x}); the scene "
            "is drawn at the screen's size",
            sceneFbSize.x, sceneFbSize.y, status);
        DropSceneTarget();
        sceneTargetBroken = true;
    }

    void DropSceneTarget() {
        sceneTargetUnchecked = false;
        if (!sceneFbo) return;
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteRenderbuffers(1, &sceneColorRb);
        glDeleteRenderbuffers(1, &sceneDepthRb);
        sceneFbo = sceneColorRb = sceneDepthRb = 0;
        sceneFbSize = sceneScreen = {0, 0};
    }

    // Stretches the scene's target over the screen's (w x h), above its `skipRows` bottom rows.
    void ResolveScene(int w, int h, int skipRows) {
        const glm::ivec2 from = sceneDrawn;
        const int fromSkip = static_cast<int>(std::floor(static_cast<float>(skipRows) * from.y / h));
        BindTarget(w, h);
        // The screen's depth and stencil start clear for the 2D list, as when the scene is drawn there.
        glStencilMask(0xff);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBlitFramebuffer(0, fromSkip, from.x, from.y, 0, fromSkip * h / from.y, w, h, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        BindTarget(w, h);
    }

    GLuint Texture(const Texture2D* t) {
        if (!t) return white;
        GpuTexture& g = textures[t->uid()];
        g.lastUsed = frame;
        if (g.version != t->version()) {
            if (!g.id) glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            if (const std::vector<uint8_t>* one = t->singleChannel(); one && !one->empty()) {
                // One byte a pixel (a glyph atlas, drawn with its alpha from red).
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width(), t->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                             one->data());
            } else {
                const auto& px = t->GetPixels32();
                bool valid = t->width() > 0 && t->height() > 0 &&
                             px.size() == static_cast<size_t>(t->width()) * static_cast<size_t>(t->height());
                static const Color32 kWhite{255, 255, 255, 255};
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, valid ? t->width() : 1, valid ? t->height() : 1, 0,
                             GL_RGBA, GL_UNSIGNED_BYTE,
                             valid ? static_cast<const void*>(px.data()) : &kWhite);
            }
            GLint filter = t->filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
            GLint wrap = t->wrapMode() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            g.version = t->version();
            t->ReleaseMadePixels();  // a texture that can make them again need not keep them
        }
        return g.id;
    }

    GpuMesh& Upload(const Mesh& m) {
        GpuMesh& g = meshes[m.uid()];
        g.lastUsed = frame;
        if (g.version == m.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            const GLsizei stride = 8 * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(6 * sizeof(float)));
        }
        glBindVertexArray(g.vao);
        size_t n = m.vertexCount();
        const auto& v = m.vertices();
        const auto& nr = m.normals();
        const auto& uv = m.uv();
        std::vector<float> data(n * 8, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            float* d = &data[i * 8];
            d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
            if (i < nr.size()) d[3] = nr[i].x, d[4] = nr[i].y, d[5] = nr[i].z;
            if (i < uv.size()) d[6] = uv[i].x, d[7] = uv[i].y;
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);

        // Triangles naming a vertex that does not exist are left out rather than read past the buffer.
        bool wide = m.indexFormat() == IndexFormat::UInt32 || n > 65535;
        g.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        std::vector<uint32_t> idx32;
        g.subMeshes.clear();
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& t = m.GetTriangles(s);
            size_t start = idx32.size();
            for (size_t i = 0; i + 2 < t.size(); i += 3)
                if (t[i] < n && t[i + 1] < n && t[i + 2] < n)
                    idx32.insert(idx32.end(), {t[i], t[i + 1], t[i + 2]});
            size_t elem = wide ? 4 : 2;
            g.subMeshes.push_back({start * elem, static_cast<GLsizei>(idx32.size() - start)});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        if (wide) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx32.size() * 4), idx32.data(),
                         GL_STATIC_DRAW);
        } else {
            std::vector<uint16_t> idx16(idx32.begin(), idx32.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx16.size() * 2), idx16.data(),
                         GL_STATIC_DRAW);
        }
        glBindVertexArray(0);
        g.version = m.version();
        return g;
    }

    void EnsureQuadIndices(size_t quads) {
        if (quads <= quadCapacity) return;
        size_t cap = std::max<size_t>(1024, quadCapacity);
        while (cap < quads) cap *= 2;
        std::vector<uint32_t> idx(cap * 6);
        for (size_t q = 0; q < cap; ++q) {
            uint32_t b = static_cast<uint32_t>(q * 4);
            uint32_t* d = &idx[q * 6];
            d[0] = b, d[1] = b + 1, d[2] = b + 2, d[3] = b, d[4] = b + 2, d[5] = b + 3;
        }
        glBindVertexArray(sceneQuads.vao);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        quadCapacity = cap;
    }

    void SetStencil(StencilMode m) {
        switch (m) {
            case StencilMode::None:
                glDisable(GL_STENCIL_TEST);
                break;
            case StencilMode::Write:
            case StencilMode::WriteRim:
                // Where the value is already there the write changes nothing: failing the test
                // lets the rasteriser skip those fragments of overlapping masks early.
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_NOTEQUAL, m == StencilMode::Write ? 2 : 1, 0xff);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                break;
            case StencilMode::Inside:
            case StencilMode::Outside:
            case StencilMode::Rim:
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_EQUAL, m == StencilMode::Inside ? 2 : m == StencilMode::Rim ? 1 : 0, 0xff);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                break;
        }
    }

    // The program and state bound by the last command drawn.
    enum class Bound { None, Mesh, MeshBatch, Quad, Mask, PlainQuad, Stencil };

    // Draws a frame's commands; returns the number of draw calls.
    int Draw(const FrameData& f, bool depth, QuadStream& stream) {
        int calls = 0;
        Mat4 vp = f.projection * f.view;
        quadVao = stream.vao;
        if (!f.quads.empty()) {
            EnsureQuadIndices(f.quads.size() / 4);
            UploadQuads(f, stream);
        }
        Bound bound = Bound::None;
        for (const DrawCommand& c : f.commands)
            calls += c.kind == DrawCommand::Kind::Mesh ? DrawMesh(c, f, vp, depth, bound)
                                                       : DrawQuads(c, vp, depth, bound);
        glBindVertexArray(0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        return calls;
    }

    // One sub-mesh, or a batch of them, with its material; returns the draw calls made (0 or 1).
    int DrawMesh(const DrawCommand& c, const FrameData& f, const Mat4& vp, bool depth, Bound& bound) {
        if (c.partCount == 0) return 0;
        bool batch = c.partCount > 1;
        const MeshUniforms& u = batch ? batchU : meshU;
        Bound want = batch ? Bound::MeshBatch : Bound::Mesh;
        if (bound != want) {
            const Vec3 light = glm::normalize(Vec3(0.35f, -0.55f, 0.75f));
            glUseProgram(batch ? batchProgram : meshProgram);
            glUniform3f(u.lightDir, light.x, light.y, light.z);
            glUniform1i(u.mainTex, 0);
            glUniform1i(u.maskTex, 1);
            SetStencil(StencilMode::None);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (depth) glEnable(GL_DEPTH_TEST);
            bound = want;
        }
        const MeshPart* parts = &f.meshParts[c.firstPart];
        GLuint vao = 0;
        GLsizei count = 0;
        size_t offset = 0;
        GLenum indexType = GL_UNSIGNED_INT;
        if (batch) {
            GpuBatch& g = UploadBatch(parts, c.partCount);
            if (g.indexCount == 0) return 0;
            batchMvp.resize(c.partCount);
            batchNormal.resize(c.partCount);
            for (uint32_t i = 0; i < c.partCount; ++i) {
                batchMvp[i] = vp * parts[i].model;
                batchNormal[i] = glm::transpose(glm::inverse(glm::mat3(parts[i].model)));
            }
            glUniformMatrix4fv(u.mvp, static_cast<GLsizei>(c.partCount), GL_FALSE, &batchMvp[0][0][0]);
            glUniformMatrix3fv(u.normalMat, static_cast<GLsizei>(c.partCount), GL_FALSE,
                               &batchNormal[0][0][0]);
            vao = g.vao;
            count = g.indexCount;
        } else {
            GpuMesh& g = Upload(*parts->mesh);
            if (parts->subMesh >= static_cast<int>(g.subMeshes.size())) return 0;
            std::tie(offset, count) = g.subMeshes[static_cast<size_t>(parts->subMesh)];
            if (count == 0) return 0;
            Mat4 mvp = vp * parts->model;
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(parts->model)));
            glUniformMatrix4fv(u.mvp, 1, GL_FALSE, &mvp[0][0]);
            glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, &nm[0][0]);
            vao = g.vao;
            indexType = g.indexType;
        }
        const Material* m = c.material;
        Color col = m ? m->color() : Color{1, 1, 1, 1};
        glUniform4f(u.color, col.r, col.g, col.b, col.a);
        glUniform1f(u.lit, m && m->shaderKind() != ShaderKind::Lit ? 0.0f : 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture(m ? m->mainTexture().get() : nullptr));
        auto mask = m ? m->GetTexture("_MaskTex") : nullptr;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, Texture(mask.get()));
        glActiveTexture(GL_TEXTURE0);
        glUniform1f(u.useMask, mask ? 1.0f : 0.0f);
        if (c.blend || mask) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, count, indexType, reinterpret_cast<const void*>(offset));
        return 1;
    }

    // A run of quads from the frame's quad stream; returns the draw calls made (0 or 1).
    int DrawQuads(const DrawCommand& c, const Mat4& vp, bool depth, Bound& bound) {
        if (c.quadCount == 0) return 0;
        bool maskPass = c.stencil == StencilMode::Write || c.stencil == StencilMode::WriteRim;
        // Only masks shaped by alpha need the discarding program.
        bool cutout = maskPass && c.cutout;
        Bound want = Bound::Quad;
        if (cutout)
            want = Bound::Mask;
        else if (leanPrograms && maskPass)
            want = Bound::Stencil;
        else if (leanPrograms && !c.shaped)
            want = Bound::PlainQuad;
        if (bound != want) {
            const QuadProgram& p = want == Bound::Mask      ? maskProgram
                                   : want == Bound::Stencil ? stencilProgram
                                   : want == Bound::Quad    ? quadProgram
                                                            : plainProgram;
            glUseProgram(p.id);
            glUniformMatrix4fv(p.vp, 1, GL_FALSE, &vp[0][0]);
            if (p.tex >= 0) glUniform1i(p.tex, 0);
            glBindVertexArray(quadVao);
            glDepthMask(GL_FALSE);
            bound = want;
        }
        if (c.blendQuads)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        SetStencil(c.stencil);
        if (maskPass) {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glDisable(GL_DEPTH_TEST);
            if (cutout) glUniform1f(uCutoff, c.alphaCutoff);
        } else {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (depth)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture(c.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(c.firstQuad) * 6 * 4));
        return 1;
    }

    // Drops the entries of `cache` unused for more than kEvictAfterFrames frames, freeing each
    // with `release`.
    template <class Cache, class Release>
    void EvictUnused(Cache& cache, Release release) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                release(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Evict() {
        EvictUnused(meshes, [&](GpuMesh& m) { FreeMesh(m); });
        EvictUnused(batches, [&](GpuBatch& b) { FreeBatch(b); });
        EvictUnused(textures, [](GpuTexture& t) { glDeleteTextures(1, &t.id); });
    }
};

GlRenderDevice::GlRenderDevice(bool offscreen, bool checkProgramsLater)
    : m_impl(std::make_unique<Impl>(offscreen)) {
    if (!checkProgramsLater) m_impl->CheckPrograms();
}

bool GlRenderDevice::ProgramsReady() {
    if (m_impl->pending.empty()) return true;
    if (!m_impl->ProgramsDone()) return false;
    m_impl->CheckPrograms();
    return true;
}
GlRenderDevice::~GlRenderDevice() = default;

size_t GlRenderDevice::cachedUploads() const {
    return m_impl->meshes.size() + m_impl->batches.size() + m_impl->textures.size();
}

void GlRenderDevice::SetLeanPrograms(bool on) {
    m_impl->leanPrograms = on;
}

std::string GlRenderDevice::RendererName() {
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " +
           (v ? reinterpret_cast<const char*>(v) : "?");
}

// The scene is built here and drawn in Present, once the frame's user interface is known: rows
// its opaque panels cover from the bottom are not drawn (on a software rasteriser every
// fragment costs, even one the stencil rejects).
void GlRenderDevice::RenderScene(Scene& scene) {
    Impl& d = *m_impl;
    d.CheckPrograms();
    d.CheckSceneTarget();
    ++d.frame;
    Engine& e = scene.engine();
    Camera* cam = Camera::MainOf(scene);
    Vec2 shake(0.0f);
    if (cam) shake = VibrationShake(e, cam->orthographic() ? cam->orthographicSize() : 1.0f);
    m_builder.Build(scene, cam, shake, m_frame);
    m_stats = {};
    m_stats.quads = static_cast<int>(m_frame.quads.size() / 4);
    for (auto& c : m_frame.commands)
        if (c.kind == DrawCommand::Kind::Mesh) m_stats.meshes += static_cast<int>(c.partCount);
    m_sceneSize = {e.screenWidth(), e.screenHeight()};
    m_scenePending = true;
}

void GlRenderDevice::DrawScene(int w, int h, int skipRows) {
    Impl& d = *m_impl;
    m_scenePending = false;
    const int screenW = w, screenH = h, screenSkip = skipRows;
    const bool scaled = m_sceneScale < 1.0f && w > 0 && h > 0 && !d.sceneTargetBroken;
    if (scaled) {
        w = std::max(static_cast<int>(std::lround(w * m_sceneScale)), 1);
        h = std::max(static_cast<int>(std::lround(h * m_sceneScale)), 1);
        skipRows = skipRows * h / screenH;
        d.BindSceneTarget({w, h}, {screenW, screenH});
    } else {
        d.BindTarget(w, h);
    }
    m_sceneDrawn = {w, h};
    Color bg = m_frame.hasCamera ? m_frame.clearColor : Color{0, 0, 0, 1};
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClearStencil(0);
    glStencilMask(0xff);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_rowsSkipped = std::clamp(skipRows, 0, h);
    if (m_rowsSkipped > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, m_rowsSkipped, w, h - m_rowsSkipped);
    }
    m_stats.drawCalls += d.Draw(m_frame, true, d.sceneQuads);
    glDisable(GL_SCISSOR_TEST);
    if (scaled) d.ResolveScene(screenW, screenH, screenSkip);
}

void GlRenderDevice::SetSceneScale(float scale) {
    m_sceneScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

int GlRenderDevice::OpaqueBottomRows(const DrawList2D& list, int width) {
    float top = 0.0f;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Quad2D& q : list.quads()) {
            Vec2 mn = glm::min(q.min, q.max), mx = glm::max(q.min, q.max);
            bool opaque = !q.texture && !q.alphaFromRed && q.color.a >= 1.0f && q.cornerRadius <= 0.0f;
            if (opaque && mn.x <= 0.0f && mx.x >= static_cast<float>(width) && mn.y <= top && mx.y > top) {
                top = mx.y;
                grew = true;
            }
        }
    }
    // Rows whose pixel centres lie below the top, less one: a row on the edge is drawn anyway.
    return std::max(static_cast<int>(std::floor(top - 0.5f)), 0);
}

void GlRenderDevice::Present(Scene& scene) {
    Impl& d = *m_impl;
    d.CheckPrograms();
    Engine& e = scene.engine();
    int w = e.screenWidth(), h = e.screenHeight();
    if (m_scenePending) {
        DrawScene(w, h, m_skipUnderUi ? OpaqueBottomRows(e.drawList2D(), w) : 0);
    }
    d.BindTarget(w, h);
    m_builder.Build2D(e.drawList2D(), w, h, m_frame2D);
    glDisable(GL_DEPTH_TEST);
    m_stats.drawCalls += d.Draw(m_frame2D, false, d.overlayQuads);
    m_stats.quads += static_cast<int>(m_frame2D.quads.size() / 4);
    if (!m_screenshotPath.empty()) {
        FrameImage img = ReadPixels();
        m_screenshotOk = img.WritePng(m_screenshotPath, &m_screenshotError);
        if (m_screenshotOk) {
            m_screenshotError.clear();
            Log::Info("screenshot written to {}", m_screenshotPath);
        } else {
            Log::Error("screenshot: {}", m_screenshotError);
        }
        m_screenshotPath.clear();
    }
    if (m_keepLastFrame) m_lastFrame = ReadPixels();
    if (d.frame % 60 == 0) d.Evict();
    if (m_swap) m_swap();
}

void GlRenderDevice::Finish() const {
    glFinish();
}

FrameImage GlRenderDevice::ReadPixels() {
    if (m_scenePending) DrawScene(m_sceneSize.x, m_sceneSize.y, 0);
    FrameImage img;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    img.width = vp[2];
    img.height = vp[3];
    if (img.empty()) return img;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_impl->offscreen ? m_impl->fbo : 0);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    return img;
}

}  // namespace engine
