/*
 * Drives a car round a loop of markers by handing a navigation agent one destination at a time.
 * Start reads the start pose and the last slot, then InitAICar launches the startCar routine,
 * which holds the car still, puts it on the start pose and sets it moving. Update runs beside that
 * routine and shares the current slot with it, moving on whenever the agent is nearly there.
 */
#include "city/AICarMove.h"

#include "platform/anim/Animation.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/nav/NavMeshAgent.h"

void AICarMove::Start() {
    navMeshAgentCompornent = getComponent<sc::nav::NavMeshAgent>();
    // Without a start marker, startPos and startRot keep the values they had, and startCar still
    // applies them.
    if (!targetNavMeshObjects.empty() && targetNavMeshObjects[0]) {
        const sc::Transform& marker = targetNavMeshObjects[0]->transform();
        startPos = marker.localPosition();
        startRot = marker.localEulerAngles();
    }
    targetNavMeshObjectCounts = int(targetNavMeshObjects.size()) - 1;
    InitAICar();
}

void AICarMove::InitAICar() {
    if (navMeshAgentCompornent) navMeshAgentCompornent->setSpeed(0);
    playClip("00_Stop");
    startRoutine(startCar(3.0f));
}

sc::Routine AICarMove::startCar(float startDelayTime) {
    if (navMeshAgentCompornent) navMeshAgentCompornent->setSpeed(0);
    playClip("00_Stop");
    co_await sc::WaitForSeconds(startDelayTime);

    // Update keeps running during the delay and may have advanced the slot, so the route is set
    // back to its first target here.
    targetNavMeshObjectNow = 1;
    if (navMeshAgentCompornent) navMeshAgentCompornent->setDestination(targetPosition(1));
    transform().setLocalPosition(startPos);
    transform().setLocalEulerAngles(startRot);
    co_await sc::WaitForSeconds(0.5f);

    if (navMeshAgentCompornent) navMeshAgentCompornent->setSpeed(CAR_SPEED_MAX);
    playClip("01_Run");
}

void AICarMove::Update() {
    if (!navMeshAgentCompornent) return;
    if (navMeshAgentCompornent->remainingDistance() < 0.1f) {
        ++targetNavMeshObjectNow;
        // Wraps to 1, not 0, because slot 0 is no driving target. With four entries the last slot
        // is 3, so after 3 the counter reaches 4 and returns to 1.
        if (targetNavMeshObjectNow > targetNavMeshObjectCounts) targetNavMeshObjectNow = 1;
        navMeshAgentCompornent->setDestination(targetPosition(targetNavMeshObjectNow));
    }
}

void AICarMove::playClip(const char* clip) {
    if (!targetAICar) return;
    if (auto* animation = targetAICar->getComponent<sc::anim::Animation>()) animation->play(clip);
}

sc::Vec3 AICarMove::targetPosition(int slot) const {
    // A route needs the start marker and at least one target; a shorter one has nowhere to go.
    if (slot < 0 || slot >= int(targetNavMeshObjects.size()) || !targetNavMeshObjects[size_t(slot)])
        return transform().position();
    return targetNavMeshObjects[size_t(slot)]->transform().localPosition();
}

void AICarMove::bind(sc::TypeBinder<AICarMove>& b) {
    b.field("targetAICar", &AICarMove::targetAICar)
        .field("targetNavMeshObjects", &AICarMove::targetNavMeshObjects)
        .field("targetNavMeshObjectCounts", &AICarMove::targetNavMeshObjectCounts)
        .field("targetNavMeshObjectNow", &AICarMove::targetNavMeshObjectNow)
        .field("startPos", &AICarMove::startPos)
        .field("startRot", &AICarMove::startRot)
        .field("navMeshAgentCompornent", &AICarMove::navMeshAgentCompornent)
        .op("InitAICar", &AICarMove::InitAICar);
}
