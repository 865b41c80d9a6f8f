#include "hero/LightningStrike.h"

#include "city/EnemyAI.h"
#include "city/Traffic_Car.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

void LightningStrike::OnEnable() {
    // Each enabling starts a countdown of its own; deactivating the object stops it.
    if (!isAxe) startRoutine(Destroythis());
}

sc::Routine LightningStrike::Destroythis() {
    co_await sc::WaitForSeconds(kLifetime);
    world().destroy(gameObject());
}

void LightningStrike::OnTriggerEnter(sc::physics::Collider& other) {
    sc::GameObject& target = other.gameObject();
    if (target.compareTag("Enemy")) {
        EnemyAI* enemy = target.getComponent<EnemyAI>();
        if (!enemy) {
            // A level fault: the tag promises a gunman. The hit is dropped, as the game would drop it.
            world().log().warning("LightningStrike: " + target.path() + " is tagged Enemy but has no EnemyAI");
            return;
        }
        enemy->EnemyHealth -= Damagetoobj;
        // The latest flag wins: the hammer over a bullet over a power.
        if (isPower) enemy->UseDeathEffect = true;
        if (isBullet) enemy->UseDeathEffect = false;
        if (isAxe) enemy->UseDeathEffect = true;
    } else if (target.compareTag("IaCar")) {
        Traffic_Car* car = target.getComponent<Traffic_Car>();
        if (!car) {
            world().log().warning("LightningStrike: " + target.path() + " is tagged IaCar but has no Traffic_Car");
            return;
        }
        car->Carhealth -= Damagetoobj;
    }
}

void LightningStrike::bind(sc::TypeBinder<LightningStrike>& b) {
    b.field("Damagetoobj", &LightningStrike::Damagetoobj)
        .field("isAxe", &LightningStrike::isAxe)
        .field("isBullet", &LightningStrike::isBullet)
        .field("isPower", &LightningStrike::isPower)
        .op("Destroythis", &LightningStrike::Destroythis);
}
