// Image filters as shader passes over an image's rectangle. A filter on a
// sub-image changes only its part of the shared texture, which its parent
// and sibling views then show.
#include "platform/graphics.h"
#include "platform/renderer.h"

#include <algorithm>
#include <cmath>

namespace platform {

using gfx::TheRenderer;

namespace {

// Runs program from the image's rectangle into a scratch texture and copies
// the result back over the rectangle.
int FilterThroughScratch(gfx::Image& img, GLuint program, const std::function<void(GLuint)>& uniforms)
{
    auto& r = TheRenderer();
    // The scratch texture is only the size of the image's rectangle, not the shared texture it
    // lives in. If it cannot be created, the call returns -1 and the image is unchanged.
    auto scratch = r.CreateTexture(img.width, img.height, true, nullptr);
    if (!scratch) return -1;
    gfx::Texture& t = *img.texture;
    r.RunPass(program, t.id, t.width, t.height, {img.x, img.y, img.width, img.height}, *scratch,
              {0, 0, img.width, img.height}, uniforms);
    // Reads from the scratch texture's framebuffer, copying the filtered pixels back into the
    // image's rectangle at its offset in the shared texture.
    glBindFramebuffer(GL_FRAMEBUFFER, r.FramebufferOf(*scratch));
    glBindTexture(GL_TEXTURE_2D, t.id);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, img.x, img.y, 0, 0, img.width, img.height);
    return 0;
}

int GaussianBlur(gfx::Image& img, int width, int strength)
{
    // strength is in hundredths of the blur's scale: sigma = strength / 400
    // pixels; the kernel reaches width / 2 pixels each way.
    const float sigma = static_cast<float>(strength) / 400.0f;
    if (sigma <= 0.0f) return 0;
    // For example, width 100 gives 50, clamped to 32, and width 1 gives 0, raised to 1.
    const int radius = std::clamp(width / 2, 1, 32);
    auto& r = TheRenderer();
    auto scratch = r.CreateTexture(img.width, img.height, true, nullptr);
    if (!scratch) return -1;
    gfx::Texture& t = *img.texture;
    GLuint program = r.Program("blur");
    // Builds the uniform setter for one pass. Each pass gets its own step: one texel of the
    // texture it reads, across for the first pass and down for the second.
    auto uniforms = [&](float stepX, float stepY) {
        return [=](GLuint p) {
            glUniform2f(glGetUniformLocation(p, "uStep"), stepX, stepY);
            glUniform1i(glGetUniformLocation(p, "uRadius"), radius);
            glUniform1f(glGetUniformLocation(p, "uSigma"), sigma);
        };
    };
    // Separable blur. The horizontal pass goes from the rectangle into scratch, and the vertical
    // pass goes from scratch back into the same rectangle.
    r.RunPass(program, t.id, t.width, t.height, {img.x, img.y, img.width, img.height}, *scratch,
              {0, 0, img.width, img.height}, uniforms(1.0f / static_cast<float>(t.width), 0.0f));
    r.RunPass(program, scratch->id, scratch->width, scratch->height, {0, 0, img.width, img.height}, t,
              {img.x, img.y, img.width, img.height}, uniforms(0.0f, 1.0f / static_cast<float>(scratch->height)));
    return 0;
}

} // namespace

int ApplyImageFilter(int image, int kind, int p1, int p2, int p3, int p4, int p5)
{
    auto& r = TheRenderer();
    gfx::Image* img = r.images.Get(image);
    // An unknown image handle, or a renderer that is not ready, gives -1.
    if (!img || !r.Ready()) return -1;
    // Flushes pending drawing first, so that the pass reads the texture's current contents.
    r.Flush();
    switch (kind) {
    case FILTER_GAUSSIAN_BLUR: return GaussianBlur(*img, p1, p2);
    case FILTER_HUE_SATURATION_BRIGHTNESS:
        return FilterThroughScratch(*img, r.Program("hsb"), [&](GLuint p) {
            glUniform1i(glGetUniformLocation(p, "uHueMode"), p1);
            glUniform1f(glGetUniformLocation(p, "uHue"), static_cast<float>(p2));
            glUniform1f(glGetUniformLocation(p, "uSaturation"), static_cast<float>(p3));
            glUniform1f(glGetUniformLocation(p, "uBrightness"), static_cast<float>(p4));
        });
    case FILTER_INVERT: return FilterThroughScratch(*img, r.Program("invert"), nullptr);
    case FILTER_LEVELS:
        return FilterThroughScratch(*img, r.Program("levels"), [&](GLuint p) {
            glUniform1f(glGetUniformLocation(p, "uInMin"), static_cast<float>(std::clamp(p1, 0, 255)));
            glUniform1f(glGetUniformLocation(p, "uInMax"), static_cast<float>(std::clamp(p2, 0, 255)));
            // Gamma is given in hundredths and kept at least 1. For example, 100 gives 1.0 and 0
            // gives 0.01.
            glUniform1f(glGetUniformLocation(p, "uGamma"), static_cast<float>(std::max(p3, 1)) / 100.0f);
            glUniform1f(glGetUniformLocation(p, "uOutMin"), static_cast<float>(std::clamp(p4, 0, 255)));
            glUniform1f(glGetUniformLocation(p, "uOutMax"), static_cast<float>(std::clamp(p5, 0, 255)));
        });
    // An unknown filter kind leaves the image unchanged and returns -1.
    default: return -1;
    }
}

} // namespace platform
