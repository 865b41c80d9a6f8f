/*
 * Pairs a vertex with a fragment stage for each kind of drawing: meshes, shadow depth, sky, line
 * strips and particles. The mesh, line and particle vertex stages work out a world position, and
 * their fragment stages build a colour and then blend it towards the fog by distance from the
 * camera. Both mesh stages guard their shared in and out variables with the same macros, so a
 * variant's defines have to go to both or they will not link. With SKINNED, kSkinning's text must
 * stand ahead of the mesh or depth vertex source, which call skinMatrix() without declaring it.
 * The fog formula is repeated in three fragment shaders, so a change to it belongs in each.
 */
#pragma once
// The renderer's GLSL sources. Each is compiled after Window::shaderHeader() (the #version line
// and precisions) and, for the mesh shaders, the defines of one variant:
//   LIT, AURA or OUTLINE (none of them: unlit)   the kind of surface
//   TEXTURED                                     the material has a main texture (else none is sampled)
//   SHADOW_TAPS 1 or 4                           hardware-compared shadow lookups per pixel (absent: no shadows)
//   VERTEX_LIGHT                                 lit surfaces lit once per vertex: diffuse and ambient only
//   SKINNED                                      the mesh is deformed by up to 64 joints (GPU skinning)
//   NORMAL_MAP, EMISSION_MAP, MR_MAP             the material's normal, emission and metallic-roughness
//                                                maps (glTF's: roughness in green, metallic in blue)
//   FRESNEL                                      (with unlit) colour and opacity turn with the view
//                                                angle and pulse in game time: a shield's bubble
// A pixel pays only for what its variant has: the city's untextured walls sample no texture, and
// the lowest quality does no per-pixel lighting at all.
// Everything here stays inside OpenGL ES 3.0 (GLSL ES 3.00) so the same sources run on phones:
// explicit float literals, no implicit int/float mixing, no features beyond ES 3.0.

namespace sc::render::shaders {

// ---- Skinning: shared by the mesh and depth vertex shaders --------------------------------------------
// Each joint's matrix (mesh space to its deformed place in the object's space) as the three rows
// of an affine 3 x 4 matrix: 64 joints take 192 of the 256 vectors ES 3.0 guarantees a vertex shader.
inline constexpr const char* kSkinning = R"(
#ifdef SKINNED
layout(location = 13) in vec4 a_joints;
layout(location = 14) in vec4 a_weights;
uniform vec4 u_joints[192];
mat4 jointMatrix(float j) {
    int i = int(j + 0.5) * 3;
    vec4 r0 = u_joints[i], r1 = u_joints[i + 1], r2 = u_joints[i + 2];
    return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0, r0.w, r1.w, r2.w, 1.0);
}
mat4 skinMatrix() {
    return jointMatrix(a_joints.x) * a_weights.x + jointMatrix(a_joints.y) * a_weights.y +
           jointMatrix(a_joints.z) * a_weights.z + jointMatrix(a_joints.w) * a_weights.w;
}
#endif
)";

// ---- Meshes (instanced) ------------------------------------------------------------------------------
// Per vertex: position, normal, uv, tangent. Per instance: model matrix (4 columns), normal
// matrix (3 columns), tint, and whether it receives shadows.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;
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
#ifdef FRESNEL
uniform vec3 u_pulse;          // pulses a second, brightness swing 0..1, metres of swelling at the peak
uniform float u_gameTime;      // seconds
#endif

#if defined(TEXTURED) || defined(NORMAL_MAP) || defined(EMISSION_MAP) || defined(MR_MAP)
#define USES_UV
#endif
out vec3 v_worldPos;
out vec3 v_normal;
#ifdef USES_UV
// Metres of surface one repeat of the textures covers along u and v; 0: the mesh's own uvs.
uniform vec2 u_tileSize;
out vec2 v_uv;
#endif
#ifdef NORMAL_MAP
out vec4 v_tangent;
#endif
out vec4 v_tint;

void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    mat3 normalMat = mat3(a_normalMat0, a_normalMat1, a_normalMat2);
    vec4 position = vec4(a_position, 1.0);
    vec3 normal = a_normal;
#ifdef NORMAL_MAP
    vec3 tangent = a_tangent.xyz;
#endif
#ifdef SKINNED
    mat4 skin = skinMatrix();
    position = skin * position;
    normal = mat3(skin) * normal;
#ifdef NORMAL_MAP
    tangent = mat3(skin) * tangent;
#endif
#endif
    vec3 n = normalize(normalMat * normal);
#ifdef NORMAL_MAP
    v_tangent = vec4(normalize(mat3(model) * tangent), a_tangent.w);
#endif
    vec4 world = model * position;
#ifdef OUTLINE
    world.xyz += n * u_outline;
    world.xyz += normalize(u_cameraPos - world.xyz) * u_outlineZ;
#endif
#ifdef FRESNEL
    world.xyz += n * (u_pulse.z * (0.5 + 0.5 * sin(6.2831853 * u_pulse.x * u_gameTime)));
#endif
    v_worldPos = world.xyz;
    v_normal = n;
#ifdef USES_UV
    v_uv = a_uv;
    if (u_tileSize.x > 0.0) {
        // Repeated by the surface's size: the uvs of each face run 0..1 along its tangent and
        // bitangent, which the object's scale stretches to the face's width and height in metres.
        // The repeats are centred across the face and counted down from its top edge, so a wall
        // of any size shows its bays evenly and whole floors under its roof.
        mat3 m = mat3(model);
        vec3 bitangent = cross(a_normal, a_tangent.xyz) * a_tangent.w;
        vec2 repeats = vec2(length(m * a_tangent.xyz), length(m * bitangent)) / u_tileSize;
        v_uv = (a_uv - vec2(0.5, 1.0)) * repeats + vec2(0.5, 1.0);
    }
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

// OUTLINE replaces the whole surface path and writes colour already multiplied by alpha; the other
// variants write it unmultiplied. There, light scales the base colour first, emission is added
// after it so shadows cannot dim it, and fog comes last. A surface turned from the light skips the
// shadow lookup and gets no highlight. Interpolation leaves the tangent slightly off square, so it
// is made perpendicular to n before the normal map is applied. In MR_MAP, roughness 0.5 gives r2 =
// 0.25 and shininess 2 / 0.0625 - 2 = 30. AURA and FRESNEL both declare u_rimColor and rim, so one
// variant cannot define both.
inline constexpr const char* kMeshFragment = R"(
#ifdef GL_ES
precision highp sampler2D;
#endif
#if defined(TEXTURED) || defined(NORMAL_MAP) || defined(EMISSION_MAP) || defined(MR_MAP)
#define USES_UV
#endif
in vec3 v_worldPos;
in vec3 v_normal;
#ifdef USES_UV
in vec2 v_uv;
#endif
#ifdef NORMAL_MAP
in vec4 v_tangent;
uniform sampler2D u_normalTex;
uniform float u_normalScale;
#endif
#ifdef EMISSION_MAP
uniform sampler2D u_emissionTex;
#endif
#ifdef MR_MAP
uniform sampler2D u_mrTex;
uniform float u_metallic;    // 0..1, multiplies the map's blue
uniform float u_roughness;   // 0..1, multiplies the map's green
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

#ifdef FRESNEL
uniform vec4 u_rimColor;   // colour and opacity edge-on
uniform float u_rimPower;  // falloff from the edge inwards
uniform vec3 u_pulse;      // pulses a second, brightness swing 0..1, metres of swelling
uniform float u_gameTime;  // seconds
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
    vec3 emission = u_emission;
#ifdef EMISSION_MAP
    emission *= texture(u_emissionTex, v_uv).rgb;
#endif
#ifdef VERTEX_LIGHT
    color = base.rgb * v_light;
#endif
#if defined(PIXEL_LIGHT) || defined(AURA)
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface
#if defined(NORMAL_MAP) && defined(PIXEL_LIGHT)
    {
        vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
        vec3 b = cross(n, t) * v_tangent.w;
        vec3 m = texture(u_normalTex, v_uv).xyz * 2.0 - 1.0;
        m.xy *= u_normalScale;
        n = normalize(t * m.x + b * m.y + n * m.z);
    }
#endif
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
    float specular = u_specular;
    float shininess = u_shininess;
    vec3 albedo = base.rgb;
#ifdef MR_MAP
    // Metallic-roughness per pixel in the Blinn model: metal loses its diffuse light and tints its
    // highlight, smooth surfaces get a tight bright one.
    vec4 mr = texture(u_mrTex, v_uv);
    float metal = clamp(u_metallic * mr.b, 0.0, 1.0);
    float rough = clamp(u_roughness * mr.g, 0.04, 1.0);
    float r2 = rough * rough;
    shininess = clamp(2.0 / (r2 * r2) - 2.0, 2.0, 256.0);
    specular = (0.04 + 0.6 * metal) * (1.0 - 0.7 * rough) + 0.05;
    albedo = base.rgb * (1.0 - 0.5 * metal);
#endif
    float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(toLight + toEye)), 0.0), max(shininess, 1.0)) : 0.0;
    color = albedo * (ambient + u_lightColor * diffuse * shadow) + u_lightColor * (highlight * specular * shadow);
#endif
#ifdef AURA
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), max(u_rimPower, 0.01));
    color += u_rimColor.rgb * (smoothstep(u_edge, 1.0, rim) * u_brightness * u_rimColor.a);
#endif
#ifdef FRESNEL
    // Face-on the base colour, edge-on the rim's: a surface seen through, bright at its outline.
    vec3 fn = normalize(v_normal);
    float facing = abs(dot(fn, normalize(u_cameraPos - v_worldPos)));
    float rim = pow(1.0 - facing, max(u_rimPower, 0.01));
    float pulse = 1.0 + u_pulse.y * sin(6.2831853 * u_pulse.x * u_gameTime);
    color = mix(base.rgb, u_rimColor.rgb, rim) * pulse;
    // What lies within a metre or so of the camera fades out: a camera at the bubble's edge (the
    // hero aiming inside his shield) would otherwise see a wall of rim across the view.
    float nearFade = smoothstep(0.4, 1.5, length(u_cameraPos - v_worldPos));
    base.a = clamp(mix(base.a, u_rimColor.a, rim) * pulse, 0.0, 1.0) * nearFade;
#endif
    o_color = vec4(applyFog(color + emission), base.a);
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
    vec4 position = vec4(a_position, 1.0);
#ifdef SKINNED
    position = skinMatrix() * position;
#endif
    gl_Position = u_viewProj * (mat4(a_model0, a_model1, a_model2, a_model3) * position);
}
)";

// The body is empty because the depth buffer is filled from gl_Position without help, but an ES
// program still needs a fragment stage to link. No colour output is declared and no texture or
// opacity is read, so every triangle drawn with it casts a solid shadow, whatever its material's
// alpha. Cut-out shadows would need uvs passed on by kDepthVertex and a discard here.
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

// Both halves start from u_horizon at dir.y = 0, so they meet without a seam. Upwards the power
// 0.6 makes the change quick near the horizon: dir.y = 0.1 is already about 0.25 of the way to
// u_top. Downwards u_ground is reached at dir.y = -0.25, some 14 degrees below. The branch and the
// max keep each pow base from going negative, where GLSL leaves the result undefined. The sun is a
// tight disc plus a wide glow: ten degrees away the power 900 term is practically gone, while the
// power 24 term still adds about 0.08 of u_sunColor.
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

// ---- Lines and trails: world-space strips with a colour and a texture coordinate per vertex ---------
// u runs along the strip (the material's scroll added), v across it 0..1.
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_viewProj;
uniform float u_uOffset;  // texture repeats the scroll has moved
out vec4 v_color;
out vec2 v_uv;
out vec3 v_worldPos;
void main() {
    v_color = a_color;
    v_uv = vec2(a_uv.x + u_uOffset, a_uv.y);
    v_worldPos = a_position;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// The texture is sampled with no define to switch it off, so one has to be bound even for plain
// lines. Fog uses the straight distance to the camera rather than view depth, so turning the
// camera on the spot does not change it. With u_fog = (50, 150, 1), a pixel 125 m away gets f =
// 0.75. An end equal to the start divides by 0.001 instead of zero and gives an almost hard edge,
// and u_fog.z = 0 turns fog off. Only rgb is fogged: alpha passes through, so a distant strip
// keeps its opacity and takes on the fog's colour.
inline constexpr const char* kLineFragment = R"(
in vec4 v_color;
in vec2 v_uv;
in vec3 v_worldPos;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_mainTex;  // white without a material texture
uniform vec4 u_color;         // the material's colour, white without one
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform vec3 u_fog;
void main() {
    vec4 c = v_color * u_color * texture(u_mainTex, v_uv);
    float d = length(v_worldPos - u_cameraPos);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0) * u_fog.z;
    o_color = vec4(mix(c.rgb, u_fogColor, f), c.a);
}
)";

// ---- Particles: one camera-facing quad per instance, placed by its age ---------------------------------
// Each instance is one particle's birth record; where it is now and how it looks follow from its
// age by the closed formula of ParticleSystem::positionAt (gravity g, linear drag k):
//   x(a) = x0 + v0·(1 − e^(−k·a))/k + g/k·(a − (1 − e^(−k·a))/k)      (x0 + v0·a + g·a²/2 when k = 0)
// Size and colour over life are piecewise-linear curves of up to 8 keys.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 a_originBirth;    // xyz: birth place (system space), w: birth (s)
layout(location = 1) in vec4 a_velocityLife;   // xyz: start velocity (m/s), w: lifetime (s)
layout(location = 2) in vec4 a_sizeSpin;       // x: size (m), y: start rotation (deg), z: spin (deg/s), w: random 0..1
uniform mat4 u_viewProj;
uniform mat4 u_model;        // system space to world (identity for world-space systems)
uniform vec3 u_cameraPos;
uniform vec3 u_cameraUp;     // world up of the camera's view
uniform float u_time;        // the system's seconds
uniform vec3 u_gravity;      // m/s^2 in system space
uniform float u_drag;        // 1/s
uniform float u_stretch;     // seconds of motion a streak covers; 0: round quads
uniform int u_horizontal;    // 1: quads lie flat in the system's XZ plane
uniform int u_sizeKeyCount;
uniform vec2 u_sizeKeys[8];  // (life 0..1, multiplier)
uniform int u_colorKeyCount;
uniform float u_colorTimes[8];
uniform vec4 u_colorKeys[8];
out vec2 v_uv;
out vec4 v_color;
out vec3 v_worldPos;

float sizeAt(float t) {
    if (u_sizeKeyCount == 0) return 1.0;
    vec2 prev = u_sizeKeys[0];
    if (t <= prev.x) return prev.y;
    for (int i = 1; i < 8; ++i) {
        if (i >= u_sizeKeyCount) break;
        vec2 k = u_sizeKeys[i];
        if (t <= k.x) return mix(prev.y, k.y, k.x > prev.x ? (t - prev.x) / (k.x - prev.x) : 1.0);
        prev = k;
    }
    return prev.y;
}
vec4 colorAt(float t) {
    if (u_colorKeyCount == 0) return vec4(1.0);
    float prevT = u_colorTimes[0];
    vec4 prev = u_colorKeys[0];
    if (t <= prevT) return prev;
    for (int i = 1; i < 8; ++i) {
        if (i >= u_colorKeyCount) break;
        float kt = u_colorTimes[i];
        if (t <= kt) return mix(prev, u_colorKeys[i], kt > prevT ? (t - prevT) / (kt - prevT) : 1.0);
        prevT = kt;
        prev = u_colorKeys[i];
    }
    return prev;
}

void main() {
    float age = u_time - a_originBirth.w;
    float life = a_velocityLife.w;
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    v_uv = corner * 0.5 + 0.5;
    if (age < 0.0 || age >= life) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);  // not born yet or dead: outside the clip volume
        v_color = vec4(0.0);
        v_worldPos = vec3(0.0);
        return;
    }
    float t = age / life;
    vec3 v0 = a_velocityLife.xyz;
    vec3 p, vel;
    if (u_drag < 1e-4) {
        p = a_originBirth.xyz + v0 * age + 0.5 * u_gravity * age * age;
        vel = v0 + u_gravity * age;
    } else {
        float decay = exp(-u_drag * age);
        float e = (1.0 - decay) / u_drag;
        p = a_originBirth.xyz + v0 * e + u_gravity / u_drag * (age - e);
        vel = v0 * decay + u_gravity / u_drag * (1.0 - decay);
    }
    vec3 centre = (u_model * vec4(p, 1.0)).xyz;
    vec3 worldVel = mat3(u_model) * vel;
    float size = a_sizeSpin.x * sizeAt(t);
    vec3 toCamera = normalize(u_cameraPos - centre);
    vec3 side, along;
    float halfLength = size * 0.5;
    // Streaks lie along their motion as seen from the camera; round quads spin about the view axis.
    vec3 across = cross(worldVel, toCamera);
    if (u_horizontal == 1) {
        float r = radians(a_sizeSpin.y + a_sizeSpin.z * age);
        float c = cos(r), s = sin(r);
        side = normalize(mat3(u_model) * vec3(c, 0.0, -s));
        along = normalize(mat3(u_model) * vec3(s, 0.0, c));
    } else if (u_stretch > 0.0 && dot(across, across) > 1e-8) {
        side = normalize(across);
        along = cross(toCamera, side);
        halfLength += length(worldVel) * u_stretch * 0.5;
        centre -= along * (length(worldVel) * u_stretch * 0.5);  // the head leads, the tail trails
    } else {
        vec3 right = normalize(cross(u_cameraUp, toCamera));
        vec3 up = cross(toCamera, right);
        float r = radians(a_sizeSpin.y + a_sizeSpin.z * age);
        float c = cos(r), s = sin(r);
        side = right * c + up * s;
        along = up * c - right * s;
    }
    vec3 world = centre + side * (corner.x * size * 0.5) + along * (corner.y * halfLength);
    v_color = colorAt(t);
    v_worldPos = world;
    gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

// Particles that are unborn or past their life never get here, since the vertex stage puts all
// their corners outside the clip volume. The corners of a quad share one age, so v_color is the
// same across it and the shape comes from the texture alone. Fog is measured at each pixel's own
// world position, so a long streak can fade along its length. Alpha is not fogged: with a black
// u_fogColor and f = 0.75 a quarter of the rgb is left to add, while a blended particle keeps its
// full coverage and turns to the fog's colour.
inline constexpr const char* kParticleFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_mainTex;
uniform vec4 u_color;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;     // black for additive systems: fog fades them out
uniform vec3 u_fog;
void main() {
    vec4 c = texture(u_mainTex, v_uv) * v_color * u_color;
    float d = length(v_worldPos - u_cameraPos);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0) * u_fog.z;
    o_color = vec4(mix(c.rgb, u_fogColor, f), c.a);
}
)";

}  // namespace sc::render::shaders
