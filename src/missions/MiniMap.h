#pragma once
// The minimap in the top-left corner of the gameplay screen: the streets around the hero, turned
// with the camera so that what lies ahead on screen lies up on the map (as the genre's city games
// do), an arrow for the hero's own facing, the current mission's location with its route line,
// and the distance to it under the map ("235 m").
//
// It shows while the on-screen controls show (the gameplay controller hides them for the phone,
// the dialogs, the completion panel and the pause panel, and the map goes with them). The
// objective is the current mission's location from the moment its dialog is continued (the
// location marker is active) until the hero reaches it; then the squad's gangsters show as red
// dots until the last one is gone. Without an objective (the briefing, the countdown, the phone,
// after the last mission) the map shows the streets and the hero only, with no distance.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Ui.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class MiniMap : public sc::Component {
public:
    sc::Ref<sc::ui::MapView> map;    // the map this fills in each frame
    sc::Ref<sc::GameObject> frame;   // shown while the on-screen controls are: the map and its texts
    sc::Ref<sc::ui::Text> distance;  // the distance to the objective, "235 m"; hidden without one
    float range = 90;                // metres from the hero to an edge of the map
    float edgeInset = 0.1f;          // map units (the half side is 1) a marker off the map keeps from the edge

    void LateUpdate() override;

    // What the last frame found (for the screen and the tests).
    bool hasObjective() const { return hasObjective_; }
    float distanceToObjective() const { return distance_; }  // metres over the ground, 0 without an objective
    sc::Vec2 objectiveMarker() const { return marker_; }     // map coordinates, clamped to the edge
    bool objectiveOffMap() const { return offMap_; }

    // "235 m": whole metres, rounded.
    static std::string distanceLabel(float metres);

    static void bind(sc::TypeBinder<MiniMap>& b);

private:
    void placeMarkers(const sc::GameObject& hero, const sc::Transform* camera);

    sc::Ref<sc::GameObject> hero_;
    sc::Ref<sc::GameObject> camera_;
    bool hasObjective_ = false;
    float distance_ = 0;
    sc::Vec2 marker_{0, 0};
    bool offMap_ = false;
};
