#pragma once
// A ribbon left behind a moving object (a bolt's glow, a missile's smoke, a tracer's streak),
// turned towards the camera and drawn with one draw call.
//
// While `emitting`, each frame (after every Update) it keeps the object's position as a new point
// once the object has moved `minVertexDistance` from the last one kept, and the ribbon runs from
// the object itself through the kept points back to where the object was `time` seconds ago: the
// oldest end is placed on the path at exactly that age (between the two points either side of it),
// so the trail's length in time is the same at any frame rate. Width and colour go from `start*`
// at the newest end to `end*` at the `time`-old end, by age. When emitting stops the ribbon leaves
// the object and its points age away: the trail shrinks and fades over `time` seconds. Switched
// off or destroyed (a bullet's hit, a missile's blast, the caught hammer), it leaves what it drew
// to the render scene, where it ages away the same way. Ages count game time, so a paused game
// holds its trails. Enabling it again starts a fresh trail.
//
// Headless worlds keep the points too (nothing draws them): the trail is the same in a test as
// on the screen.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Ribbon.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

namespace sc::render {

class RenderScene;

// What a trail keeps: where its object was and when.
struct TrailPoint {
    Vec3 position{0};  // world space, metres
    double time = 0;   // game seconds when kept
};

// A trail whose renderer was switched off or destroyed, left to age away in the render scene.
struct FadingTrail {
    std::vector<TrailPoint> kept;  // oldest first
    float time = 0;                // seconds, as the renderer had them
    float startWidth = 0, endWidth = 0;
    Color startColor, endColor;
    MaterialRef material;
    float scrollSpeed = 0;

    // Its centre line at game time `now` (see TrailRenderer::appendRibbonPoints); nothing once
    // its newest point is `time` old.
    void appendRibbonPoints(double now, std::vector<RibbonPoint>& out) const;
    bool faded(double now) const { return kept.empty() || now - kept.back().time >= double(time); }
};

class TrailRenderer : public Component {
public:
    float time = 0.5f;               // seconds: how old the trail's end is (its length in time)
    float minVertexDistance = 0.1f;  // metres the object moves before another point is kept
    float startWidth = 0.2f;         // metres across at the object
    float endWidth = 0.0f;           // metres across at the oldest end
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    bool emitting = true;  // false: no new points; the kept ones age away
    // Null: the colours alone, alpha-blended. Its main texture is stretched once over the trail
    // (u 0 at the object, 1 at the oldest end), its colour and blend mode apply.
    MaterialRef material;
    float scrollSpeed = 0;  // texture repeats a second, moving from the object towards the end

    // One point of the trail as drawn now. Newest first: while emitting, the first is the object's
    // own position (age 0); the last is the oldest end, never older than `time`.
    struct Point {
        Vec3 position{0};  // world space, metres
        float age = 0;     // seconds
    };
    std::vector<Point> points() const;
    // The points kept so far (not counting the object's own position nor the oldest end's).
    int keptPointCount() const { return int(kept_.size()); }
    // Forgets every point: the trail starts again from where the object is (after a teleport).
    // The operation "Clear".
    void clear();

    // The trail's centre line with its widths, colours and texture coordinate, appended to `out`.
    void appendRibbonPoints(std::vector<RibbonPoint>& out) const;

    static void bind(TypeBinder<TrailRenderer>& b);

    ~TrailRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void LateUpdate() override;

    // At most this many kept points; beyond it the oldest go early (a trail of minutes at a
    // fine spacing).
    static constexpr size_t kMaxPoints = 2048;
    std::vector<TrailPoint> kept_;  // oldest first
    RenderScene* scene_ = nullptr;
};

}  // namespace sc::render
