/*
 * Refills the map view each frame after the updates, while the on-screen controls are active.
 * LateUpdate decides visibility and finds the hero and main camera by tag; placeMarkers then
 * rebuilds the view from the current mission's state, showing its location first and its squad
 * once the hero has arrived. The results stay in the component's fields, so while the map is
 * hidden the getters keep returning those of the last frame drawn.
 */
#include "missions/MiniMap.h"

#include "missions/GamePlay_Manager.h"
#include "missions/Mission_Data.h"
#include "missions/pathFinder.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <cmath>

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// The yaw (degrees; 0 along +Z, 90 along +X) a transform faces over the ground, or `fallback`
// when it looks straight up or down.
float yawOf(const sc::Transform& t, float fallback) {
    // The 1e-6 limit is a squared length: below 0.001 of ground direction the angle would be
    // noise. Facing +X gives atan2(1, 0), which is 90 degrees.
    const sc::Vec3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-6f) return fallback;
    return std::atan2(f.x, f.z) * kRadToDeg;
}

sc::Vec2 ground(const sc::Vec3& p) { return {p.x, p.z}; }

const sc::Color kObjectiveColour{1.0f, 0.78f, 0.1f, 1};  // the location's beacon colour
const sc::Color kEnemyColour{1.0f, 0.25f, 0.2f, 1};
const sc::Color kHeroColour{1, 1, 1, 1};

}  // namespace

std::string MiniMap::distanceLabel(float metres) {
    // Halves round up, so 234.5 reads "235 m"; a negative distance reads "0 m".
    const long whole = std::lround(std::max(0.0f, metres));
    return std::to_string(whole) + " m";
}

void MiniMap::LateUpdate() {
    GamePlay_Manager* gm = GamePlay_Manager::Instance.get();
    const bool visible = gm && gm->AllControls && gm->AllControls->activeInHierarchy();
    if (frame) frame->setActive(visible);
    if (!visible || !map) return;
    // Looked up again in any visible frame where the reference is empty, so a hero or camera that
    // appears late is still picked up.
    if (!hero_) hero_ = world().findWithTag("Player");
    if (!camera_) camera_ = world().findWithTag("MainCamera");
    if (!hero_) return;
    placeMarkers(*hero_, camera_ ? &camera_->transform() : nullptr);
}

void MiniMap::placeMarkers(const sc::GameObject& hero, const sc::Transform* camera) {
    sc::ui::MapView& m = *map;
    const sc::Vec3 heroAt = hero.transform().position();
    m.centre = ground(heroAt);
    m.radius = range;
    // Without a camera, or with one looking straight down, the map keeps its last heading instead
    // of snapping round.
    if (camera) m.heading = yawOf(*camera, m.heading);
    m.route.clear();
    m.markers.clear();
    hasObjective_ = false;
    offMap_ = false;
    distance_ = 0;

    // The current mission, once its object is active (the phone has been answered).
    const GamePlay_Manager* gm = GamePlay_Manager::Instance.get();
    // Stays null once the index has run past the last mission, which leaves only the hero on the
    // map.
    const Mission_Data* mission = nullptr;
    if (gm && gm->Missionindex >= 0 && gm->Missionindex < int(gm->AllMissions.size()))
        mission = gm->AllMissions[size_t(gm->Missionindex)].get();
    if (mission && !mission->gameObject().activeInHierarchy()) mission = nullptr;

    if (mission && !mission->isPlayerReached && mission->PlayerReachPosition &&
        mission->PlayerReachPosition->activeInHierarchy()) {
        const sc::Vec3 target = mission->PlayerReachPosition->transform().position();
        hasObjective_ = true;
        // Height is left out: a hero 30 m east and 40 m north of the target reads 50 m at any
        // altitude.
        distance_ = std::hypot(target.x - heroAt.x, target.z - heroAt.z);
        const sc::Vec2 at = m.toMap(ground(target));
        // Tested on the unclamped point, since the clamped one would always count as on the map.
        offMap_ = !sc::ui::MapView::onMap(at, edgeInset);
        marker_ = sc::ui::MapView::clampToEdge(at, edgeInset);
        // The route line the mission draws from its location (the one under the marker).
        if (const pathFinder* route = mission->PlayerReachPosition->getComponentInChildren<pathFinder>(); route && route->line)
            for (const sc::Vec3& p : route->line->positions) m.route.push_back(ground(p));
        m.markers.push_back({marker_, sc::ui::MapMarkerShape::Target, kObjectiveColour, offMap_ ? 8.0f : 10.0f, 0});
    } else if (mission && mission->isPlayerReached && mission->AllEnemies && mission->AllEnemies->activeInHierarchy()) {
        const sc::Transform& squad = mission->AllEnemies->transform();
        for (size_t i = 0; i < squad.childCount(); ++i) {
            const sc::GameObject& enemy = squad.child(i).gameObject();
            if (!enemy.activeInHierarchy()) continue;
            const sc::Vec2 at = m.toMap(ground(enemy.transform().position()));
            // Enemies beyond the edge are dropped, not clamped to it like the objective.
            if (sc::ui::MapView::onMap(at)) m.markers.push_back({at, sc::ui::MapMarkerShape::Dot, kEnemyColour, 5, 0});
        }
    }
    // The hero last, on top of everything, in the middle.
    m.markers.push_back({{0, 0}, sc::ui::MapMarkerShape::Arrow, kHeroColour, 11, m.mapRotation(yawOf(hero.transform(), m.heading))});

    if (distance) {
        // Set in both directions each frame, so the label returns with the next mission's
        // location.
        distance->gameObject().setActive(hasObjective_);
        if (hasObjective_) distance->setText(distanceLabel(distance_));
    }
}

void MiniMap::bind(sc::TypeBinder<MiniMap>& b) {
    b.field("map", &MiniMap::map)
        .field("frame", &MiniMap::frame)
        .field("distance", &MiniMap::distance)
        .field("range", &MiniMap::range)
        .field("edgeInset", &MiniMap::edgeInset);
}
