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
