#pragma once
// Internal to platform/: the OpenGL ES 3 core under graphics.h. It owns the
// GL objects, the image and pixel-buffer tables and the batch of pending
// vertices: consecutive draws with the same state go to the GPU as one call.
#include "platform/handle_table.h"

#include <GLES3/gl3.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform::gfx {

// One GL texture; images and their sub-images share it.
struct Texture {
    GLuint id = 0;
    GLuint fbo = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;          // a target with alpha keeps it; one without stays opaque
    std::vector<uint8_t> backup; // pixels held while the context is lost
    ~Texture();
};

struct Image {
    std::shared_ptr<Texture> texture;
    int x = 0, y = 0, width = 0, height = 0; // the rectangle within the texture
    bool isSubImage = false;
};

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct MaskImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits; // 1 where the mask image is set
};

struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// Everything that must be equal for two draws to share a GPU call.
struct BatchKey {
    GLuint texture = 0;
    int mode = 0;
    bool texAlpha = true;
    bool linear = false;
    bool mask = false;
    bool rule = false;
    GLuint ruleTexture = 0;
    std::array<float, 4> ruleRect{};
    float ruleEdge = 0, ruleRange = 1;
    bool scissor = false;
    std::array<int, 4> scissorRect{};
    bool operator==(const BatchKey&) const = default;
};

struct DrawState {
    int blendMode = 0;
    int blendParam = 255;
    int mulR = 255, mulG = 255, mulB = 255;
    bool linear = false;
    bool maskEnabled = false;
};

struct MaskLayer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values; // 0 open, 1 closed
    GLuint texture = 0;
    bool dirty = true;
};

class Renderer {
public:
    bool Init(int drawWidth, int drawHeight);
    void Shutdown();
    bool Ready() const { return ready_; }

    std::shared_ptr<Texture> CreateTexture(int width, int height, bool alpha, const uint8_t* rgba);
    void UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba);
    void UploadRegion(Texture& texture, int x, int y, int width, int height, const uint8_t* rgba);
    std::vector<uint8_t> ReadTexture(Texture& texture, int x, int y, int width, int height);
    GLuint FramebufferOf(Texture& texture);

    // Target selection: SCREEN_TARGET or an image handle.
    bool SelectTarget(int target);
    int CurrentTarget() const { return targetHandle_; }
    Texture* TargetTexture();
    int TargetWidth();
    int TargetHeight();
    void ClearTarget(int x1, int y1, int x2, int y2);
    void Present(bool linearScaling);

    void Submit(const BatchKey& key, const Vertex* vertices, size_t count);
    void Flush();
    void FlushIfUsing(GLuint texture);
    BatchKey KeyFor(GLuint texture, bool texAlpha) const;
    void ColourFor(uint8_t out[4], int red = 255, int green = 255, int blue = 255) const;

    // Runs a full-screen filter program from src (rectangle) into dst's
    // framebuffer rectangle.
    void RunPass(GLuint program, GLuint srcTexture, int srcTexW, int srcTexH, const std::array<int, 4>& srcRect,
                 Texture& dst, const std::array<int, 4>& dstRect, const std::function<void(GLuint)>& setUniforms);
    GLuint Program(const char* name);

    void PrepareForContextLoss();
    bool RestoreAfterContextLoss();

    HandleTable<Image> images;
    HandleTable<PixelBuffer> pixelBuffers;
    HandleTable<MaskImage> maskImages;
    DrawState state;
    MaskLayer maskLayer;
    std::shared_ptr<Texture> screen;
    std::shared_ptr<Texture> white;
    std::function<void()> restoreHandler;
    std::vector<std::weak_ptr<Texture>> allTextures;
    // Counts renderer starts: textures of an earlier start are gone.
    uint64_t epoch = 0;
    // Counts presented frames (the glyph caches spare what a frame drew).
    uint64_t frameSerial = 0;

private:
    bool CreateGlObjects();
    void DestroyGlObjects();
    void BindTargetForDraw();
    void ApplyBlend(int mode, bool targetAlpha);
    void UpdateMaskTexture();

    bool ready_ = false;
    bool contextLost_ = false;
    int targetHandle_ = -2;
    std::shared_ptr<Texture> target_;
    GLuint mainProgram_ = 0;
    GLuint blurProgram_ = 0, hsbProgram_ = 0, invertProgram_ = 0, levelsProgram_ = 0, copyProgram_ = 0;
    GLuint vao_ = 0, vbo_ = 0;
    GLuint nearestSampler_ = 0, linearSampler_ = 0;
    std::vector<Vertex> batch_;
    BatchKey batchKey_;
    GLuint batchFbo_ = 0;
    int batchTargetW_ = 0, batchTargetH_ = 0;
    bool batchTargetAlpha_ = false;
};

Renderer& TheRenderer();

} // namespace platform::gfx
