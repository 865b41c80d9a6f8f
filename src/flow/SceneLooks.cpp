/*
 * Four independent components that move or time things in a scene: a spinning object, a filling
 * bar, a camera on a curved path and timed text. The last three count their own time from
 * OnEnable, so enabling them again starts them over. registerSceneLooks enters them in the
 * registry, with the record that the subtitle list is made of.
 */
#include "flow/SceneLooks.h"

#include "platform/data/Registry.h"

#include <algorithm>

void Turntable::Update() { transform().rotate({0, degreesPerSecond * deltaTime(), 0}); }

void Turntable::bind(sc::TypeBinder<Turntable>& b) { b.field("degreesPerSecond", &Turntable::degreesPerSecond); }

void LoadingBar::Awake() {
    // Must be read before OnEnable sets the width to 0, or the bar would stay empty.
    if (fill) fullWidth_ = fill->size.x;
}

void LoadingBar::OnEnable() {
    elapsed_ = 0;
    if (fill) fill->size.x = 0;
}

void LoadingBar::Update() {
    if (!fill) return;
    elapsed_ += deltaTime();
    const float t = duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
    fill->size.x = fullWidth_ * t;
}

void LoadingBar::bind(sc::TypeBinder<LoadingBar>& b) {
    b.field("fill", &LoadingBar::fill).field("duration", &LoadingBar::duration);
}

void CameraFlight::OnEnable() { elapsed_ = 0; }

sc::Vec3 CameraFlight::pointAt(float u) const {
    std::vector<sc::Vec3> p;
    for (const auto& w : waypoints)
        if (w) p.push_back(w->position());
    if (p.empty()) return transform().position();
    if (p.size() == 1) return p[0];
    // With 5 points and u = 0.6 the span is 2.4: segment 2, 0.4 of the way along. At u = 1 the
    // span is 4; the min holds the segment at 3, so t is 1 and the result is the last point.
    const float span = u * float(p.size() - 1);
    const size_t i = std::min(size_t(span), p.size() - 2);
    const float t = span - float(i);
    // Catmull-Rom curve from p1 to p2; at either end of the path the end point doubles as its
    // missing neighbour.
    const sc::Vec3 p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(i + 2, p.size() - 1)];
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void CameraFlight::LateUpdate() {
    if (duration <= 0) return;
    elapsed_ += deltaTime();
    float u = elapsed_ / duration;
    u = loop ? u - std::floor(u) : std::min(u, 1.0f);
    const sc::Vec3 here = pointAt(u);
    // Without a target the camera looks a little ahead on its path. At the end of an unlooped
    // flight both points coincide, and the length test below keeps the last rotation.
    const sc::Vec3 target = lookAt ? lookAt->position() : pointAt(std::min(u + 0.01f, 1.0f));
    transform().setPosition(here);
    if (glm::length(target - here) > 1e-3f) transform().setRotation(sc::math::lookRotation(target - here));
}

void CameraFlight::bind(sc::TypeBinder<CameraFlight>& b) {
    b.field("waypoints", &CameraFlight::waypoints)
        .field("lookAt", &CameraFlight::lookAt)
        .field("duration", &CameraFlight::duration)
        .field("loop", &CameraFlight::loop);
}

void Subtitles::OnEnable() { elapsed_ = 0; }

void Subtitles::Update() {
    if (!text) return;
    elapsed_ += deltaTime();
    const SubtitleLine* current = nullptr;
    // The last entry whose time has come wins, so the lines must be listed in ascending `at`.
    for (const SubtitleLine& line : lines)
        if (line.at <= elapsed_) current = &line;
    text->setText(current ? current->text : std::string());
}

void Subtitles::bind(sc::TypeBinder<Subtitles>& b) {
    b.field("text", &Subtitles::text).field("lines", &Subtitles::lines);
}

void registerSceneLooks(sc::Registry& registry) {
    registry.record<SubtitleLine>("SubtitleLine", [](sc::TypeBinder<SubtitleLine>& b) {
        b.field("at", &SubtitleLine::at).field("text", &SubtitleLine::text);
    });
    registry.component<Turntable>("Turntable");
    registry.component<LoadingBar>("LoadingBar");
    registry.component<CameraFlight>("CameraFlight");
    registry.component<Subtitles>("Subtitles");
}
