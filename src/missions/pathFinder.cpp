#include "missions/pathFinder.h"

#include "platform/data/Registry.h"
#include "platform/nav/Navigation.h"

sc::Ref<pathFinder> pathFinder::Instance;

void pathFinder::Start() { Instance = this; }

void pathFinder::LateUpdate() {
    if (!line) return;
    if (!EndPoint) {
        line->setPositionCount(0);
        return;
    }
    // A fresh path each frame; whether the query succeeded is not asked: a failed one has no
    // corners, and an empty line is what the player should see then.
    sc::nav::NavMeshPath path;
    if (sc::nav::Navigation* nav = world().navigation(); nav && Startpoint) {
        const sc::Vec3 end = EndPoint->position();
        nav->calculatePath(Startpoint->position(), sc::Vec3(end.x, kStreetHeight, end.z), sc::nav::kAllAreas, path);
    }
    CreateLines(path.corners);
}

void pathFinder::CreateLines(const std::vector<sc::Vec3>& positions) {
    line->setPositionCount(int(positions.size()));
    for (int i = 0; i < int(positions.size()); ++i) line->setPosition(i, positions[size_t(i)]);
}

void pathFinder::bind(sc::TypeBinder<pathFinder>& b) {
    b.field("Startpoint", &pathFinder::Startpoint).field("EndPoint", &pathFinder::EndPoint).field("line", &pathFinder::line);
}
