#include "platform/render/TrailRenderer.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderScene.h"

namespace sc::render {

TrailRenderer::~TrailRenderer() {
    // Destroyed while enabled: OnDisable has run (a destroyed object is deactivated first), or the
    // world is going and nothing is drawn any more.
    if (scene_) scene_->remove(*this);
}

void TrailRenderer::OnEnable() {
    kept_.clear();  // a trail never joins where the object was before it was switched off
    scene_ = world().services().renderScene;
    if (scene_) scene_->add(*this);
}

void TrailRenderer::OnDisable() {
    if (!scene_) return;
    scene_->remove(*this);
    // What it drew stays behind and ages away, up to where the object is now.
    const double now = world().clock().time;
    if (emitting && !kept_.empty() && glm::distance2(transform().position(), kept_.back().position) > 1e-10f)
        kept_.push_back({transform().position(), now});
    if (kept_.size() >= 2)
        scene_->addFadingTrail(FadingTrail{std::move(kept_), time, startWidth, endWidth, startColor, endColor, material,
                                           scrollSpeed},
                               now);
    kept_.clear();
    scene_ = nullptr;
}

void TrailRenderer::clear() { kept_.clear(); }

void TrailRenderer::LateUpdate() {
    const double now = world().clock().time;
    if (emitting) {
        const Vec3 p = transform().position();
        if (kept_.empty() || glm::distance(p, kept_.back().position) >= minVertexDistance) kept_.push_back({p, now});
    }
    // The oldest point stays while it is the older neighbour of the trail's end: until the next
    // one is `time` old too.
    const double cutoff = now - double(time);
    size_t drop = 0;
    while (drop + 1 < kept_.size() && kept_[drop + 1].time <= cutoff) ++drop;
    if (kept_.size() > kMaxPoints) drop = std::max(drop, kept_.size() - kMaxPoints);
    kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(drop));
    // A last point with nothing newer beside it (emission stopped) has aged away.
    if (!emitting && kept_.size() == 1 && kept_.front().time <= cutoff) kept_.clear();
}

namespace {

// The trail through `kept` (oldest first) at game time `now`, newest first: from `head` (the
// object, age 0) when given, back to the point exactly `time` old.
std::vector<TrailRenderer::Point> trailAt(const std::vector<TrailPoint>& kept, double now, float time, const Vec3* head) {
    std::vector<TrailRenderer::Point> out;
    if (time <= 0) return out;
    const double cutoff = now - double(time);
    // The newer neighbour of each point as the walk goes from the newest to the oldest.
    Vec3 newerPosition(0);
    double newerTime = now;
    bool haveNewer = false;
    if (head) {
        newerPosition = *head;
        haveNewer = true;
        // The object stands on its newest point: that point is the trail's start.
        if (kept.empty() || glm::distance2(newerPosition, kept.back().position) > 1e-10f) out.push_back({newerPosition, 0.0f});
    }
    for (size_t i = kept.size(); i-- > 0;) {
        const TrailPoint& k = kept[i];
        if (k.time >= cutoff) {
            out.push_back({k.position, float(now - k.time)});
            newerPosition = k.position;
            newerTime = k.time;
            haveNewer = true;
            continue;
        }
        // Older than the trail: the end lies between it and its newer neighbour, exactly `time`
        // old (unless that neighbour, within rounding, already is).
        if (haveNewer && newerTime - cutoff > 1e-7) {
            const float f = float((cutoff - k.time) / (newerTime - k.time));
            out.push_back({glm::mix(k.position, newerPosition, f), time});
        }
        break;
    }
    if (out.size() < 2) out.clear();
    return out;
}

void appendRibbon(const std::vector<TrailRenderer::Point>& trail, float time, float startWidth, float endWidth,
                  const Color& startColor, const Color& endColor, std::vector<RibbonPoint>& out) {
    for (const TrailRenderer::Point& p : trail) {
        const float a = std::clamp(p.age / time, 0.0f, 1.0f);
        const Color c{glm::mix(startColor.r, endColor.r, a), glm::mix(startColor.g, endColor.g, a),
                      glm::mix(startColor.b, endColor.b, a), glm::mix(startColor.a, endColor.a, a)};
        out.push_back(RibbonPoint{p.position, glm::mix(startWidth, endWidth, a), c, a});
    }
}

}  // namespace

std::vector<TrailRenderer::Point> TrailRenderer::points() const {
    if (!gameObject().activeInHierarchy()) return {};
    const Vec3 head = transform().position();
    return trailAt(kept_, world().clock().time, time, emitting ? &head : nullptr);
}

void TrailRenderer::appendRibbonPoints(std::vector<RibbonPoint>& out) const {
    appendRibbon(points(), time, startWidth, endWidth, startColor, endColor, out);
}

void FadingTrail::appendRibbonPoints(double now, std::vector<RibbonPoint>& out) const {
    appendRibbon(trailAt(kept, now, time, nullptr), time, startWidth, endWidth, startColor, endColor, out);
}

void TrailRenderer::bind(TypeBinder<TrailRenderer>& b) {
    b.field("time", &TrailRenderer::time)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("startWidth", &TrailRenderer::startWidth)
        .field("endWidth", &TrailRenderer::endWidth)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("emitting", &TrailRenderer::emitting)
        .field("material", &TrailRenderer::material)
        .field("scrollSpeed", &TrailRenderer::scrollSpeed)
        .op("Clear", &TrailRenderer::clear);
}

}  // namespace sc::render
