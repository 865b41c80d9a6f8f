#pragma once
// The renderer's GLSL sources. Each is compiled after Window::shaderHeader() (the #version line
// and precisions) and, for the mesh shaders, the defines of one variant:
//   LIT, AURA or OUTLINE (none of them: unlit)   the kind of surface
//   TEXTURED                                     the material has a main texture (else none is sampled)
//   SHADOW_TAPS 1 or 4                           hardware-compared shadow lookups per pixel (absent: no shadows)
//   VERTEX_LIGHT                                 lit surfaces lit once per vertex: diffuse and ambient only
// A pixel pays only for what its variant has: the city's untextured walls sample no texture, and
// the lowest quality does no per-pixel lighting at all.
// Everything here stays inside OpenGL ES 3.0 (GLSL ES 3.00) so the same sources run on phones:
// explicit float literals, no implicit int/float mixing, no features beyond ES 3.0.

namespace sc::render::shaders {

// ---- Meshes (instanced) ------------------------------------------------------------------------------
// Per vertex: position, normal, uv, tangent. Per instance: model matrix (4 columns), normal
// matrix (3 columns), tint, and whether it receives shadows.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in vec3 a_normalMat0;
layout(location = 9) in vec3 a_normalMat1;
layout(location = 10) in vec3 a_normalMat2;
layout(location = 11) in vec4 a_tint;
layout(location = 12) in float a_receiveShadows;

uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
#ifdef SHADOW_TAPS
uniform mat4 u_shadowMatrix;   // world to shadow-map texture space (0..1)
uniform float u_normalOffset;  // metres a receiver is pushed along its normal before the shadow lookup
out vec3 v_shadowPos;
out float v_receiveShadows;
#endif
#ifdef VERTEX_LIGHT
uniform vec3 u_lightDir;    // the way the light travels (unit)
uniform vec3 u_lightColor;  // colour times intensity; black without a light
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
out vec3 v_light;           // what reaches the surface: ambient plus the sun's diffuse light
#endif
#ifdef OUTLINE
uniform float u_outline;       // metres the shell grows along the normals
uniform float u_outlineZ;      // metres the shell moves towards the camera (negative: away)
#endif

out vec3 v_worldPos;
out vec3 v_normal;
#ifdef TEXTURED
out vec2 v_uv;
#endif
out vec4 v_tint;

void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    mat3 normalMat = mat3(a_normalMat0, a_normalMat1, a_normalMat2);
    vec3 n = normalize(normalMat * a_normal);
    vec4 world = model * vec4(a_position, 1.0);
#ifdef OUTLINE
    world.xyz += n * u_outline;
    world.xyz += normalize(u_cameraPos - world.xyz) * u_outlineZ;
#endif
    v_worldPos = world.xyz;
    v_normal = n;
#ifdef TEXTURED
    v_uv = a_uv;
#endif
    v_tint = a_tint;
#ifdef SHADOW_TAPS
    // The shadow view is orthographic: w stays 1 and needs no division per pixel.
    v_shadowPos = (u_shadowMatrix * vec4(world.xyz + n * u_normalOffset, 1.0)).xyz;
    v_receiveShadows = a_receiveShadows;
#endif
#ifdef VERTEX_LIGHT
    v_light = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5) + u_lightColor * max(dot(n, -u_lightDir), 0.0);
#endif
    gl_Position = u_viewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
#ifdef GL_ES
precision highp sampler2D;
#endif
in vec3 v_worldPos;
in vec3 v_normal;
#ifdef TEXTURED
in vec2 v_uv;
#endif
in vec4 v_tint;
#ifdef SHADOW_TAPS
in vec3 v_shadowPos;
in float v_receiveShadows;
#endif
#ifdef VERTEX_LIGHT
in vec3 v_light;
#endif
layout(location = 0) out vec4 o_color;

uniform vec3 u_cameraPos;
uniform vec4 u_color;
uniform vec3 u_emission;
#ifdef TEXTURED
uniform sampler2D u_mainTex;
#endif
uniform vec3 u_fogColor;
uniform vec3 u_fog;  // start (m), end (m), on (0 or 1)

#if (defined(LIT) || defined(AURA)) && !defined(VERTEX_LIGHT)
#define PIXEL_LIGHT
uniform vec3 u_lightDir;    // the way the light travels (unit)
uniform vec3 u_lightColor;  // colour times intensity; black without a light
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform float u_specular;
uniform float u_shininess;
#endif

#if defined(PIXEL_LIGHT) && defined(SHADOW_TAPS)
uniform highp sampler2DShadow u_shadowMap;
uniform vec2 u_shadowTexel;      // one texel of the shadow map in texture space
uniform float u_shadowStrength;  // 0 when shadows are off

// Each lookup is compared by the texture unit and filtered bilinearly: a 2 x 2 texel soft edge
// for one sample.
float shadowLight(vec3 p) {
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#if SHADOW_TAPS == 1
    return texture(u_shadowMap, p);
#else
    // Four lookups half a texel around the point: a 3 x 3 texel footprint, weighted as a tent.
    vec2 d = u_shadowTexel * 0.5;
    return 0.25 * (texture(u_shadowMap, vec3(p.xy + vec2(-d.x, -d.y), p.z)) +
                   texture(u_shadowMap, vec3(p.xy + vec2(d.x, -d.y), p.z)) +
                   texture(u_shadowMap, vec3(p.xy + vec2(-d.x, d.y), p.z)) +
                   texture(u_shadowMap, vec3(p.xy + vec2(d.x, d.y), p.z)));
#endif
}
#endif

#ifdef AURA
uniform vec4 u_rimColor;
uniform float u_edge;
uniform float u_rimPower;
uniform float u_brightness;
#endif

#ifdef OUTLINE
uniform vec4 u_outlineColor;
uniform sampler2D u_noiseTex;
uniform float u_noiseScale;   // texture repeats per screen pixel
uniform vec2 u_noiseSpeed;    // tenths of a repeat per second
uniform float u_opacity;      // tenths
uniform float u_brightness;
uniform float u_time;         // seconds
#endif

vec3 applyFog(vec3 color) {
    float d = length(v_worldPos - u_cameraPos);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0) * u_fog.z;
    return mix(color, u_fogColor, f);
}

void main() {
#ifdef OUTLINE
    vec2 uv = gl_FragCoord.xy * u_noiseScale + u_time * u_noiseSpeed * 0.1;
    float a = clamp(texture(u_noiseTex, uv).r * u_opacity * 0.1, 0.0, 1.0) * u_outlineColor.a;
    o_color = vec4(applyFog(u_outlineColor.rgb * u_brightness) * a, a);
#else
#ifdef TEXTURED
    vec4 base = u_color * v_tint * texture(u_mainTex, v_uv);
#else
    vec4 base = u_color * v_tint;
#endif
    vec3 color = base.rgb;
#ifdef VERTEX_LIGHT
    color = base.rgb * v_light;
#endif
#if defined(PIXEL_LIGHT) || defined(AURA)
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface
    vec3 toEye = normalize(u_cameraPos - v_worldPos);
#endif
#ifdef PIXEL_LIGHT
    vec3 toLight = -u_lightDir;
    float diffuse = max(dot(n, toLight), 0.0);
    float shadow = 1.0;
#ifdef SHADOW_TAPS
    if (diffuse > 0.0 && v_receiveShadows > 0.5 && u_shadowStrength > 0.0)
        shadow = mix(1.0, shadowLight(v_shadowPos), u_shadowStrength);
#endif
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(toLight + toEye)), 0.0), max(u_shininess, 1.0)) : 0.0;
    color = base.rgb * (ambient + u_lightColor * diffuse * shadow) + u_lightColor * (highlight * u_specular * shadow);
#endif
#ifdef AURA
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), max(u_rimPower, 0.01));
    color += u_rimColor.rgb * (smoothstep(u_edge, 1.0, rim) * u_brightness * u_rimColor.a);
#endif
    o_color = vec4(applyFog(color + u_emission), base.a);
#endif
}
)";

// ---- Shadow map: depth only --------------------------------------------------------------------------
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_viewProj;
void main() {
    gl_Position = u_viewProj * (mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0));
}
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// ---- Sky: one triangle over the whole view at the far plane, coloured by the direction of each ----
// pixel. It is drawn after the opaque surfaces, so the depth test leaves only the uncovered pixels.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 u_invViewRotProj;  // clip space to world directions (the camera's rotation only)
out vec3 v_dir;
void main() {
    vec2 ndc = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    // Far and near points have the same w everywhere on the screen, so their difference is linear
    // across it: interpolated per pixel it is each pixel's direction (normalised there).
    vec4 farPoint = u_invViewRotProj * vec4(ndc, 1.0, 1.0);
    vec4 nearPoint = u_invViewRotProj * vec4(ndc, -1.0, 1.0);
    v_dir = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 v_dir;
layout(location = 0) out vec4 o_color;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sunDir;    // towards the sun (unit)
uniform vec3 u_sunColor;  // black without a light
void main() {
    vec3 dir = normalize(v_dir);
    vec3 color = dir.y >= 0.0 ? mix(u_horizon, u_top, pow(dir.y, 0.6))
                              : mix(u_horizon, u_ground, pow(min(-dir.y * 4.0, 1.0), 0.7));
    float s = max(dot(dir, u_sunDir), 0.0);
    color += u_sunColor * (pow(s, 900.0) * 3.0 + pow(s, 24.0) * 0.12);
    o_color = vec4(color, 1.0);
}
)";

// ---- Line strips: world-space triangles with a colour per vertex -------------------------------------
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
out vec3 v_worldPos;
void main() {
    v_color = a_color;
    v_worldPos = a_position;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
in vec4 v_color;
in vec3 v_worldPos;
layout(location = 0) out vec4 o_color;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform vec3 u_fog;
void main() {
    float d = length(v_worldPos - u_cameraPos);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0) * u_fog.z;
    o_color = vec4(mix(v_color.rgb, u_fogColor, f), v_color.a);
}
)";

}  // namespace sc::render::shaders
