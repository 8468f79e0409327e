/*
 * Holds the GLSL ES 3.00 sources as string constants, one shared vertex stage and six fragment
 * stages. Every fragment stage reads the vUV varying the vertex stage writes. Only the main stage
 * also reads vColour. GLSL links these by name, so renaming one side breaks linking. The main
 * stage drops pixels under a closed mask texel inside uMaskSize. It multiplies the texel by the
 * vertex colour and, with a rule, fades alpha by clamp((r - edge) / range); edge 100, range 50 and
 * a rule value of 125 give 0.5. The filter stages each rewrite one texel of uTex, and all but blur
 * keep its alpha.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs. Internal to platform/.

namespace platform::gfx::shaders {

// Maps pixel positions to clip space as pos / size * 2 - 1, with no y flip. With a 640-wide
// target, x 0 gives -1, x 320 gives 0 and x 640 gives 1. Attribute locations 0, 1 and 2 carry
// position, texture coordinates and colour, and the vertex array must feed them in that order.
// vColour reaches only the main program; the filter stages ignore it.
inline constexpr const char* VERTEX = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
uniform vec2 uTargetSize;
out vec2 vUV;
out vec4 vColour;
void main() {
    gl_Position = vec4(aPos.x / uTargetSize.x * 2.0 - 1.0, aPos.y / uTargetSize.y * 2.0 - 1.0, 0.0, 1.0);
    vUV = aUV;
    vColour = aColour;
}
)";

// Blend modes are finished by the fixed-function blend set for each mode;
// the shader supplies the source term each mode needs (see docs/platform.md).
inline constexpr const char* MAIN_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColour;
uniform sampler2D uTex;
uniform int uMode;
uniform bool uTexAlpha;
uniform bool uMask;
uniform highp sampler2D uMaskTex;
uniform ivec2 uMaskSize;
uniform bool uRule;
uniform sampler2D uRuleTex;
uniform vec4 uRuleRect;
uniform float uRuleEdge;
uniform float uRuleRange;
out vec4 oColour;
void main() {
    if (uMask) {
        ivec2 p = ivec2(gl_FragCoord.xy);
        if (p.x < uMaskSize.x && p.y < uMaskSize.y && texelFetch(uMaskTex, p, 0).r > 0.5) discard;
    }
    vec4 t = texture(uTex, vUV);
    if (!uTexAlpha) t.a = 1.0;
    vec3 s = t.rgb * vColour.rgb;
    float a = t.a * vColour.a;
    if (uRule) {
        float r = texture(uRuleTex, (vUV - uRuleRect.xy) / uRuleRect.zw).r * 255.0;
        float f = clamp((r - uRuleEdge) / uRuleRange, 0.0, 1.0);
        a *= f;
        t.a *= f;
    }
    if (uMode == 0) {
        if (t.a <= 0.0) discard;
        oColour = vec4(s, t.a);
    } else if (uMode == 10) {
        oColour = vec4(vec3(1.0) - s, a);
    } else if (uMode == 11 || uMode == 4) {
        oColour = vec4(s * a + vec3(1.0 - a), a);
    } else {
        oColour = vec4(s, a);
    }
}
)";

// Passes each texel through unchanged, alpha included. A pass with it copies the source rectangle
// into the destination rectangle, altered only by how the texture is sampled.
inline constexpr const char* COPY_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = texture(uTex, vUV); }
)";

// Inverts each colour channel as 1 - c and leaves alpha alone. For example, (0.2, 0.5, 1.0)
// becomes (0.8, 0.5, 0.0) at the same alpha.
inline constexpr const char* INVERT_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColour;
void main() {
    vec4 t = texture(uTex, vUV);
    oColour = vec4(vec3(1.0) - t.rgb, t.a);
}
)";

// Input range, gamma in hundredths and output range, all on the 0-255 scale.
inline constexpr const char* LEVELS_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
uniform float uInMin;
uniform float uInMax;
uniform float uGamma;
uniform float uOutMin;
uniform float uOutMax;
out vec4 oColour;
void main() {
    vec4 t = texture(uTex, vUV);
    vec3 c = t.rgb * 255.0;
    vec3 v;
    if (uInMax > uInMin) v = clamp((c - uInMin) / (uInMax - uInMin), 0.0, 1.0);
    else v = step(vec3(uInMin), c);
    v = pow(v, vec3(1.0 / uGamma));
    oColour = vec4((uOutMin + v * (uOutMax - uOutMin)) / 255.0, t.a);
}
)";

// Hue in degrees (a shift in mode 0, the new hue in mode 1), saturation and
// brightness in percent (-100..100).
inline constexpr const char* HSB_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
uniform int uHueMode;
uniform float uHue;
uniform float uSaturation;
uniform float uBrightness;
out vec4 oColour;
vec3 RgbToHsl(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float l = (mx + mn) * 0.5;
    float d = mx - mn;
    if (d < 1e-6) return vec3(0.0, 0.0, l);
    float s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
    return vec3(h * 60.0, s, l);
}
float HueToRgb(float p, float q, float t) {
    t = fract(t);
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
vec3 HslToRgb(vec3 hsl) {
    float h = hsl.x / 360.0;
    float s = hsl.y;
    float l = hsl.z;
    if (s <= 0.0) return vec3(l);
    float q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    float p = 2.0 * l - q;
    return vec3(HueToRgb(p, q, h + 1.0 / 3.0), HueToRgb(p, q, h), HueToRgb(p, q, h - 1.0 / 3.0));
}
void main() {
    vec4 t = texture(uTex, vUV);
    vec3 hsl = RgbToHsl(t.rgb);
    hsl.x = uHueMode == 0 ? hsl.x + uHue : uHue;
    hsl.x = mod(hsl.x, 360.0);
    hsl.y = clamp(hsl.y * (1.0 + uSaturation / 100.0), 0.0, 1.0);
    float b = clamp(uBrightness / 100.0, -1.0, 1.0);
    hsl.z = b >= 0.0 ? hsl.z + (1.0 - hsl.z) * b : hsl.z * (1.0 + b);
    oColour = vec4(clamp(HslToRgb(hsl), 0.0, 1.0), t.a);
}
)";

// One direction of a separable Gaussian; colour is weighted by alpha so
// that transparent pixels do not darken the edges of what they surround.
inline constexpr const char* BLUR_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uStep;
uniform vec4 uClamp;
uniform int uRadius;
uniform float uSigma;
out vec4 oColour;
void main() {
    vec3 colour = vec3(0.0);
    float alpha = 0.0;
    float total = 0.0;
    for (int i = -uRadius; i <= uRadius; ++i) {
        float w = exp(-float(i * i) / (2.0 * uSigma * uSigma));
        vec4 t = texture(uTex, clamp(vUV + uStep * float(i), uClamp.xy, uClamp.zw));
        colour += t.rgb * t.a * w;
        alpha += t.a * w;
        total += w;
    }
    oColour = vec4(alpha > 0.0 ? colour / alpha : vec3(0.0), alpha / total);
}
)";

} // namespace platform::gfx::shaders
