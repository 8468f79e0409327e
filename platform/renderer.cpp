/*
 * Drives the OpenGL side of the renderer: shader programs, textures with lazily made framebuffers,
 * one vertex batch and the final copy of the screen texture to the window. Submit appends
 * triangles to the batch while the key, target framebuffer, target size and target alpha stay the
 * same. Any change flushes the batch through Flush, which sets all GL state from the saved key, as
 * does any read or upload of a texture the batch uses and every pass, clear or present.
 * CreateTexture tracks each texture weakly in allTextures, so a context loss can back up and
 * re-create them all. Init needs a current SDL GL context before any texture exists.
 */
#include "platform/renderer.h"

#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/renderer_shaders.h"
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace platform::gfx {
namespace {

// On a failed compile, logs up to 1023 bytes of the info log, deletes the shader and returns 0.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
        LogLine(std::string("graphics: shader compile failed: ") + text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* fragmentSource)
{
    // Every program shares the one vertex shader; only the fragment stage differs.
    GLuint vs = Compile(GL_VERTEX_SHADER, shaders::VERTEX);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting after linking only flags the shaders; they go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(program, sizeof text - 1, nullptr, text);
        LogLine(std::string("graphics: program link failed: ") + text);
        glDeleteProgram(program);
        return 0;
    }
    // The program is left bound so its samplers can be set to texture unit 0 for the image, 1 for
    // the mask and 2 for the rule, the units Flush binds. A shader lacking one of them gets
    // location -1, which glUniform ignores.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    glUniform1i(glGetUniformLocation(program, "uMaskTex"), 1);
    glUniform1i(glGetUniformLocation(program, "uRuleTex"), 2);
    return program;
}

void SetupTextureStorage(Texture& t, const uint8_t* rgba)
{
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Rows are tightly packed RGBA, so any width uploads without padding. rgba may be null (after
    // a context loss with no backup), which leaves the contents undefined.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // These are only the texture's own defaults; draws bind a sampler object, whose filtering
    // overrides them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

Renderer& TheRenderer()
{
    // Never destroyed: textures held by static tables may die after it.
    static Renderer* renderer = new Renderer();
    return *renderer;
}

Texture::~Texture()
{
    // While the renderer is not ready, a dying texture makes no GL calls.
    Renderer& r = TheRenderer();
    if (!r.Ready()) return;
    // A pending batch that reads or draws into this texture is drawn before its name can be
    // reused.
    r.FlushIfUsing(id);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (id) glDeleteTextures(1, &id);
}

bool Renderer::Init(int drawWidth, int drawHeight)
{
    // Needs positive sizes and a current GL context; otherwise returns false with nothing changed.
    if (drawWidth <= 0 || drawHeight <= 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    // GL objects and the 1x1 white texture are made only on the first call after start or
    // Shutdown; later calls only resize the screen.
    if (!ready_) {
        if (!CreateGlObjects()) return false;
        ready_ = true;
        // epoch rises each time the GL objects are created anew.
        ++epoch;
        const uint8_t whitePixel[4] = {255, 255, 255, 255};
        white = CreateTexture(1, 1, true, whitePixel);
        // Swap interval 0 turns off waiting for vertical sync.
        SDL_GL_SetSwapInterval(0);
    }
    Flush();
    // A new screen texture is made only when the size changes. It starts opaque black, since every
    // fourth byte is set to 255, and has no alpha, so clears and draws keep it opaque.
    if (!screen || screen->width != drawWidth || screen->height != drawHeight) {
        std::vector<uint8_t> black(static_cast<size_t>(drawWidth) * drawHeight * 4, 0);
        for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
        screen = CreateTexture(drawWidth, drawHeight, false, black.data());
    }
    // Init always leaves the screen selected as the draw target.
    targetHandle_ = SCREEN_TARGET;
    target_ = screen;
    return true;
}

bool Renderer::CreateGlObjects()
{
    // All six are linked before any is checked; if one fails this returns false, and Init leaves
    // ready_ unset.
    mainProgram_ = Link(shaders::MAIN_FRAGMENT);
    copyProgram_ = Link(shaders::COPY_FRAGMENT);
    invertProgram_ = Link(shaders::INVERT_FRAGMENT);
    levelsProgram_ = Link(shaders::LEVELS_FRAGMENT);
    hsbProgram_ = Link(shaders::HSB_FRAGMENT);
    blurProgram_ = Link(shaders::BLUR_FRAGMENT);
    if (!mainProgram_ || !copyProgram_ || !invertProgram_ || !levelsProgram_ || !hsbProgram_ || !blurProgram_)
        return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position, 1 the texture coordinate, 2 the colour as four bytes normalised
    // to 0..1.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    // Two samplers let each draw choose nearest or linear filtering without touching texture
    // parameters.
    glGenSamplers(1, &nearestSampler_);
    glGenSamplers(1, &linearSampler_);
    for (GLuint s : {nearestSampler_, linearSampler_}) {
        GLint f = s == linearSampler_ ? GL_LINEAR : GL_NEAREST;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, f);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, f);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

void Renderer::DestroyGlObjects()
{
    // Every name is zeroed after deletion, so a second call or a later CreateGlObjects starts from
    // a known state.
    for (GLuint* p : {&mainProgram_, &copyProgram_, &invertProgram_, &levelsProgram_, &hsbProgram_, &blurProgram_}) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (nearestSampler_) glDeleteSamplers(1, &nearestSampler_);
    if (linearSampler_) glDeleteSamplers(1, &linearSampler_);
    vbo_ = vao_ = nearestSampler_ = linearSampler_ = 0;
    if (maskLayer.texture) glDeleteTextures(1, &maskLayer.texture);
    maskLayer.texture = 0;
    // Marked dirty so the mask values are uploaded into a new texture at the next masked flush.
    maskLayer.dirty = true;
}

void Renderer::Shutdown()
{
    if (!ready_) return;
    // Pending triangles are drawn before anything they use is released.
    Flush();
    // The tables drop their textures while ready_ is still true, so each Texture destructor still
    // deletes its GL names.
    images.ReleaseAll();
    pixelBuffers.ReleaseAll();
    maskImages.ReleaseAll();
    maskLayer = MaskLayer{};
    target_.reset();
    screen.reset();
    white.reset();
    DestroyGlObjects();
    allTextures.clear();
    batch_.clear();
    ready_ = false;
    // The draw state returns to its defaults for the next Init.
    state = DrawState{};
    targetHandle_ = SCREEN_TARGET;
}

std::shared_ptr<Texture> Renderer::CreateTexture(int width, int height, bool alpha, const uint8_t* rgba)
{
    // Null when not ready, for a size of zero or below, or when either side exceeds
    // GL_MAX_TEXTURE_SIZE.
    if (!ready_ || width <= 0 || height <= 0) return nullptr;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return nullptr;
    auto t = std::make_shared<Texture>();
    t->width = width;
    t->height = height;
    t->alpha = alpha;
    SetupTextureStorage(*t, rgba);
    // Expired entries are pruned on each creation, so allTextures does not grow with dead
    // textures.
    allTextures.erase(std::remove_if(allTextures.begin(), allTextures.end(),
                                     [](const std::weak_ptr<Texture>& w) { return w.expired(); }),
                      allTextures.end());
    allTextures.push_back(t);
    return t;
}

void Renderer::UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba)
{
    // A batch drawing from or into this texture is drawn first, with the old pixels.
    FlushIfUsing(texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The same size updates in place; a new size reallocates the storage and records the new
    // dimensions.
    if (width == texture.width && height == texture.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        texture.width = width;
        texture.height = height;
    }
}

void Renderer::UploadRegion(Texture& texture, int x, int y, int width, int height, const uint8_t* rgba)
{
    FlushIfUsing(texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The caller keeps the region inside the texture; it is not checked here.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

GLuint Renderer::FramebufferOf(Texture& texture)
{
    // Made on first use with the texture as its only colour attachment; callers bind the returned
    // name themselves.
    if (!texture.fbo) {
        glGenFramebuffers(1, &texture.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, texture.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    }
    return texture.fbo;
}

std::vector<uint8_t> Renderer::ReadTexture(Texture& texture, int x, int y, int width, int height)
{
    std::vector<uint8_t> out;
    if (!ready_ || width <= 0 || height <= 0) return out;
    // Flushes first so pending draws are in the pixels read.
    Flush();
    out.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(texture));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads through the texture's framebuffer, 4 bytes per pixel with no row padding.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

bool Renderer::SelectTarget(int target)
{
    if (!ready_) return false;
    // Any other handle must name an image; an unknown one returns false and keeps the current
    // target. No flush is needed, as Submit flushes when the target framebuffer changes.
    if (target == SCREEN_TARGET) {
        targetHandle_ = target;
        target_ = screen;
        return true;
    }
    Image* image = images.Get(target);
    if (!image) return false;
    targetHandle_ = target;
    target_ = image->texture;
    return true;
}

Texture* Renderer::TargetTexture()
{
    // An empty target falls back to the screen.
    if (!target_) target_ = screen;
    return target_.get();
}

int Renderer::TargetWidth() { return TargetTexture() ? TargetTexture()->width : 0; }
int Renderer::TargetHeight() { return TargetTexture() ? TargetTexture()->height : 0; }

void Renderer::ClearTarget(int x1, int y1, int x2, int y2)
{
    Texture* t = TargetTexture();
    if (!t) return;
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(*t));
    // The scissor limits the clear to x1..x2 by y1..y2: 10,10,50,30 clears 40 by 20 pixels; x2
    // below x1 clears nothing.
    glViewport(0, 0, t->width, t->height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
    // All channels are enabled because ApplyBlend may have left alpha writes off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A target without alpha clears to opaque black, one with alpha to fully transparent.
    glClearColor(0.f, 0.f, 0.f, t->alpha ? 0.f : 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Present(bool linearScaling)
{
    if (!ready_ || !screen) return;
    // frameSerial counts every present on a ready renderer.
    ++frameSerial;
    Flush();
    // The main window knows where the screen sits in it (the mouse maps
    // through the same rectangle); a bare context (tests) fits it here.
    SDL_Window* window = IsStartedUp() ? MainSdlWindow() : SDL_GL_GetCurrentWindow();
    int dw = screen->width, dh = screen->height;
    float x0 = 0, y0 = 0, w = static_cast<float>(dw), h = static_cast<float>(dh);
    if (IsStartedUp()) {
        GetDrawableSize(&dw, &dh);
        ViewRect view = GetScreenViewport();
        x0 = static_cast<float>(view.x);
        // The view's y becomes a distance from the bottom: a 480-high view at y 20 in a 600-high
        // drawable starts at 600 - 20 - 480 = 100.
        y0 = static_cast<float>(dh - view.y - view.height);
        w = static_cast<float>(view.width);
        h = static_cast<float>(view.height);
    } else if (window) {
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        // Fits the screen inside the window keeping its aspect: 640x480 in 1280x800 scales by
        // min(2, 1.667), giving about 1067x800 at x 106.
        double scale = std::min(static_cast<double>(dw) / screen->width, static_cast<double>(dh) / screen->height);
        w = static_cast<float>(screen->width * scale);
        h = static_cast<float>(screen->height * scale);
        x0 = std::floor((static_cast<float>(dw) - w) / 2);
        y0 = std::floor((static_cast<float>(dh) - h) / 2);
    }
    // Framebuffer 0 is the window; the whole drawable is cleared black so the bars around the view
    // stay black.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's framebuffer has its origin at the bottom left.
    Vertex quad[6] = {
        {x0, y0, 0, 1, 255, 255, 255, 255},     {x0 + w, y0, 1, 1, 255, 255, 255, 255},
        {x0, y0 + h, 0, 0, 255, 255, 255, 255}, {x0 + w, y0, 1, 1, 255, 255, 255, 255},
        {x0 + w, y0 + h, 1, 0, 255, 255, 255, 255}, {x0, y0 + h, 0, 0, 255, 255, 255, 255},
    };
    glUseProgram(copyProgram_);
    glUniform2f(glGetUniformLocation(copyProgram_, "uTargetSize"), static_cast<float>(dw), static_cast<float>(dh));
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, screen->id);
    // linearScaling picks the filtering for this final copy only.
    glBindSampler(0, linearScaling ? linearSampler_ : nearestSampler_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The main window swaps through the window layer and a bare context swaps its current window;
    // with neither, nothing is shown.
    if (IsStartedUp()) SwapWindow();
    else if (window) SDL_GL_SwapWindow(window);
}

BatchKey Renderer::KeyFor(GLuint texture, bool texAlpha) const
{
    BatchKey key;
    key.texture = texture;
    key.mode = state.blendMode;
    key.texAlpha = texAlpha;
    key.linear = state.linear;
    // Masking is asked for only when the mask layer holds values, so an enabled but empty mask
    // draws unmasked.
    key.mask = state.maskEnabled && !maskLayer.values.empty();
    return key;
}

void Renderer::ColourFor(uint8_t out[4], int red, int green, int blue) const
{
    // Scales each channel by its multiplier with rounding: red 200 with mulR 128 gives (25600 +
    // 127) / 255 = 100.
    out[0] = static_cast<uint8_t>((red * state.mulR + 127) / 255);
    out[1] = static_cast<uint8_t>((green * state.mulG + 127) / 255);
    out[2] = static_cast<uint8_t>((blue * state.mulB + 127) / 255);
    // The alpha byte carries blendParam as given, not a colour.
    out[3] = static_cast<uint8_t>(state.blendParam);
}

void Renderer::Submit(const BatchKey& key, const Vertex* vertices, size_t count)
{
    if (!ready_ || count == 0) return;
    Texture* t = TargetTexture();
    if (!t) return;
    GLuint fbo = FramebufferOf(*t);
    // A batch is one draw call, so any change in key, target framebuffer, target size or target
    // alpha ends it; Flush uses these saved fields.
    if (!batch_.empty() && (!(key == batchKey_) || fbo != batchFbo_ || t->width != batchTargetW_ ||
                            t->height != batchTargetH_ || t->alpha != batchTargetAlpha_))
        Flush();
    // The first triangles of a batch record its key and target.
    if (batch_.empty()) {
        batchKey_ = key;
        batchFbo_ = fbo;
        batchTargetW_ = t->width;
        batchTargetH_ = t->height;
        batchTargetAlpha_ = t->alpha;
    }
    // Flush draws triangles, so count is expected in multiples of 3.
    batch_.insert(batch_.end(), vertices, vertices + count);
}

void Renderer::FlushIfUsing(GLuint texture)
{
    // Name 0 is never a real texture, so it never forces a flush.
    if (batch_.empty() || texture == 0) return;
    if (batchKey_.texture == texture || batchKey_.ruleTexture == texture) {
        Flush();
        return;
    }
    // Also flushes when the texture is the selected target.
    Texture* t = target_.get();
    if (t && t->id == texture) Flush();
}

void Renderer::ApplyBlend(int mode, bool targetAlpha)
{
    // Targets without alpha never get alpha written, so the screen stays opaque.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, targetAlpha ? GL_TRUE : GL_FALSE);
    if (mode == BLEND_NONE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Alpha of a target that keeps it always combines as "over".
    switch (mode) {
    case BLEND_ADD:
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        // Add: colour is source times its alpha plus destination.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BLEND_SUBTRACT:
        // Reverse subtract takes the source times its alpha away from the destination.
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BLEND_MULTIPLY:
    case BLEND_MULTIPLY_ALPHA:
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        // Multiply: colour is destination times source colour; both multiply modes share this
        // equation.
        glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default: // alpha, inverted source and any mode without its own equation
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

void Renderer::UpdateMaskTexture()
{
    // Uploads one byte per value, 255 where set and 0 elsewhere, only when dirty; unit 0 is made
    // active again afterwards.
    if (maskLayer.values.empty()) return;
    if (!maskLayer.texture) {
        glGenTextures(1, &maskLayer.texture);
        maskLayer.dirty = true;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, maskLayer.texture);
    if (maskLayer.dirty) {
        std::vector<uint8_t> bytes(maskLayer.values.size());
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = maskLayer.values[i] ? 255 : 0;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, maskLayer.width, maskLayer.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        maskLayer.dirty = false;
    }
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Flush()
{
    // When the renderer is not ready, pending triangles are dropped.
    if (batch_.empty() || !ready_) {
        batch_.clear();
        return;
    }
    const BatchKey& k = batchKey_;
    // All state comes from the batch's saved fields, not the current ones, since the target and
    // draw state may have changed since queuing.
    glBindFramebuffer(GL_FRAMEBUFFER, batchFbo_);
    glViewport(0, 0, batchTargetW_, batchTargetH_);
    glUseProgram(mainProgram_);
    glUniform2f(glGetUniformLocation(mainProgram_, "uTargetSize"), static_cast<float>(batchTargetW_),
                static_cast<float>(batchTargetH_));
    glUniform1i(glGetUniformLocation(mainProgram_, "uMode"), k.mode);
    glUniform1i(glGetUniformLocation(mainProgram_, "uTexAlpha"), k.texAlpha ? 1 : 0);
    glUniform1i(glGetUniformLocation(mainProgram_, "uMask"), k.mask ? 1 : 0);
    if (k.mask) {
        UpdateMaskTexture();
        glUniform2i(glGetUniformLocation(mainProgram_, "uMaskSize"), maskLayer.width, maskLayer.height);
    }
    // The rule texture goes on unit 2 with linear filtering; unit 0 is made active again before
    // the main texture is bound.
    glUniform1i(glGetUniformLocation(mainProgram_, "uRule"), k.rule ? 1 : 0);
    if (k.rule) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, k.ruleTexture);
        glBindSampler(2, linearSampler_);
        glActiveTexture(GL_TEXTURE0);
        glUniform4f(glGetUniformLocation(mainProgram_, "uRuleRect"), k.ruleRect[0], k.ruleRect[1], k.ruleRect[2],
                    k.ruleRect[3]);
        glUniform1f(glGetUniformLocation(mainProgram_, "uRuleEdge"), k.ruleEdge);
        glUniform1f(glGetUniformLocation(mainProgram_, "uRuleRange"), k.ruleRange);
    }
    if (k.scissor) {
        glEnable(GL_SCISSOR_TEST);
        // scissorRect holds x, y, width and height in target pixels.
        glScissor(k.scissorRect[0], k.scissorRect[1], k.scissorRect[2], k.scissorRect[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    ApplyBlend(k.mode, batchTargetAlpha_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, k.texture);
    glBindSampler(0, k.linear ? linearSampler_ : nearestSampler_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    // Scissoring is turned off again so later GL work starts unclipped.
    glDisable(GL_SCISSOR_TEST);
    batch_.clear();
}

GLuint Renderer::Program(const char* name)
{
    std::string n(name);
    // Unknown names get the plain copy program.
    if (n == "blur") return blurProgram_;
    if (n == "hsb") return hsbProgram_;
    if (n == "invert") return invertProgram_;
    if (n == "levels") return levelsProgram_;
    return copyProgram_;
}

void Renderer::RunPass(GLuint program, GLuint srcTexture, int srcTexW, int srcTexH, const std::array<int, 4>& src,
                       Texture& dst, const std::array<int, 4>& dstRect,
                       const std::function<void(GLuint)>& setUniforms)
{
    // Queued draws go first, since the pass changes framebuffer, program and blending.
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(dst));
    glViewport(0, 0, dst.width, dst.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uTargetSize"), static_cast<float>(dst.width),
                static_cast<float>(dst.height));
    // Pixels become texture coordinates: x 32, width 64 in a 256-wide texture gives u from 0.125
    // to 0.375.
    float u0 = static_cast<float>(src[0]) / srcTexW, v0 = static_cast<float>(src[1]) / srcTexH;
    float u1 = static_cast<float>(src[0] + src[2]) / srcTexW, v1 = static_cast<float>(src[1] + src[3]) / srcTexH;
    // uClamp holds the centres of the rectangle's edge texels, half a texel inside each side;
    // programs without it skip the uniform.
    GLint clampLoc = glGetUniformLocation(program, "uClamp");
    if (clampLoc >= 0)
        glUniform4f(clampLoc, u0 + 0.5f / srcTexW, v0 + 0.5f / srcTexH, u1 - 0.5f / srcTexW, v1 - 0.5f / srcTexH);
    // setUniforms runs with the program bound, after the shared uniforms.
    if (setUniforms) setUniforms(program);
    float x0 = static_cast<float>(dstRect[0]), y0 = static_cast<float>(dstRect[1]);
    float x1 = x0 + static_cast<float>(dstRect[2]), y1 = y0 + static_cast<float>(dstRect[3]);
    Vertex quad[6] = {
        {x0, y0, u0, v0, 255, 255, 255, 255}, {x1, y0, u1, v0, 255, 255, 255, 255},
        {x0, y1, u0, v1, 255, 255, 255, 255}, {x1, y0, u1, v0, 255, 255, 255, 255},
        {x1, y1, u1, v1, 255, 255, 255, 255}, {x0, y1, u0, v1, 255, 255, 255, 255},
    };
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, srcTexture);
    // Passes always sample with nearest filtering.
    glBindSampler(0, nearestSampler_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Renderer::PrepareForContextLoss()
{
    // Does nothing when not ready or already prepared, so a second call keeps the first backups.
    if (!ready_ || contextLost_) return;
    Flush();
    for (auto& weak : allTextures) {
        auto t = weak.lock();
        if (!t || !t->id) continue;
        // Each live texture's pixels are copied to memory before its names are freed; zeroed ids
        // make the Texture destructor skip its GL calls.
        t->backup = ReadTexture(*t, 0, 0, t->width, t->height);
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        glDeleteTextures(1, &t->id);
        t->fbo = 0;
        t->id = 0;
    }
    // contextLost_ blocks a repeat; ready_ stays true so restoring can run.
    DestroyGlObjects();
    contextLost_ = true;
}

bool Renderer::RestoreAfterContextLoss()
{
    if (!ready_ || !contextLost_) return false;
    // Needs a current context; if the GL objects cannot be made, contextLost_ stays set and a
    // later call can try again.
    if (!SDL_GL_GetCurrentContext() || !CreateGlObjects()) return false;
    for (auto& weak : allTextures) {
        auto t = weak.lock();
        if (!t) continue;
        // A texture without a backup gets new storage with undefined contents.
        SetupTextureStorage(*t, t->backup.empty() ? nullptr : t->backup.data());
        // clear and shrink_to_fit give the backup memory back.
        t->backup.clear();
        t->backup.shrink_to_fit();
    }
    contextLost_ = false;
    SDL_GL_SetSwapInterval(0);
    // restoreHandler, when set, runs last, once every texture has been re-created.
    if (restoreHandler) restoreHandler();
    return true;
}

} // namespace platform::gfx
