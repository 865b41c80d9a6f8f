/*
 * Lays out a repeatable scene whose proportions follow from the box count. The count fixes the
 * side of the grid, and half the grid's width then sets the fog range, far clip, camera position
 * and ground size, so they grow with the field. Angles and colours depend on the loop index alone.
 */
#include "platform/render/BoxField.h"

#include "platform/core/World.h"
#include "platform/render/Components.h"

#include <cmath>

namespace sc::render {

namespace {

// Hue 0..1 at full saturation, slightly muted so the lit faces do not burn out.
Color hueColor(float h) {
    // h = 0 gives 2, 0 and -2, which clamp to 1, 0, 0 and come out as 0.9, 0.15, 0.15, a muted
    // red.
    const float r = std::abs(h * 6 - 3) - 1, g = 2 - std::abs(h * 6 - 2), b = 2 - std::abs(h * 6 - 4);
    auto c = [](float v) { return 0.15f + 0.75f * std::clamp(v, 0.0f, 1.0f); };
    return {c(r), c(g), c(b), 1};
}

}  // namespace

void buildBoxField(World& world, int count) {
    count = std::max(count, 0);
    // Rounded up to make room for the last, partly filled row, and at least 1 so half cannot go
    // negative: 10 boxes give side 4 and half 3, with columns at -3, -1, 1 and 3 m.
    const int side = std::max(1, int(std::ceil(std::sqrt(float(count)))));
    const float spacing = 2.0f;                           // metres between box centres
    const float half = float(side - 1) * spacing * 0.5f;  // from the centre to the outer boxes

    GameObject& settingsObject = world.createObject("Render Settings");
    RenderSettings& settings = settingsObject.addComponent<RenderSettings>();
    settings.fog = true;
    settings.fogStart = 40 + half * 2;
    settings.fogEnd = 200 + half * 6;

    GameObject& cameraObject = world.createObject("Main Camera");
    cameraObject.setTag("MainCamera");
    cameraObject.addComponent<Camera>().farClip = 200 + half * 8;
    cameraObject.transform().setPosition({0, 4 + half * 0.9f, -6 - half * 1.9f});
    cameraObject.transform().lookAt({0, 0, 0});

    GameObject& sun = world.createObject("Directional Light");
    sun.addComponent<Light>();
    sun.transform().setEulerAngles({50, -30, 0});

    const MeshRef plane = Mesh::builtIn("Plane");
    GameObject& ground = world.createObject("Ground");
    ground.transform().setLocalScale(Vec3(half * 2 + 12, 1, half * 2 + 12));
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<MeshFilter>().mesh = plane;
    ground.addComponent<MeshRenderer>().color = {0.55f, 0.56f, 0.52f, 1};

    const MeshRef box = Mesh::builtIn("Box");
    for (int i = 0; i < count; ++i) {
        const int x = i % side, z = i / side;
        GameObject& o = world.createObject("Box " + std::to_string(i));
        o.transform().setPosition({float(x) * spacing - half, 0, float(z) * spacing - half});
        // 37 shares no factor with 90, nor 7 with 64 below, so 90 angles and 64 hues pass before
        // either repeats.
        o.transform().setEulerAngles({0, float((i * 37) % 90), 0});
        o.addComponent<MeshFilter>().mesh = box;
        o.addComponent<MeshRenderer>().color = hueColor(float((i * 7) % 64) / 64.0f);
    }
}

}  // namespace sc::render
