#pragma once
// The hero's powers, as the power buttons name them.

#include <cstdint>

enum class Powers : int32_t {
    Kick = 0,
    ThrowLightning = 1,
    LightningFromSky = 2,
    Shield = 3,
    LaserBeam = 4,
    LightningWave = 5,
    EnterCar = 6,
    ExitCar = 7,
    ChangeWeapon = 8,
};
