#pragma once
// One training task, a plain record filled in the training scene.

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

#include <string>
#include <vector>

struct Tasks {
    std::string Name;                              // the heading; "Exit Car" keeps the camera's target
    std::string Instruction;                       // what the player must do
    std::vector<sc::Ref<sc::GameObject>> objToOn;  // shown while the task runs
    sc::AssetRef<sc::AudioClip> clip;              // the task's voice-over; its length is the pause after the start
    sc::Ref<sc::Transform> Playerposition;         // where the hero is put when the task starts
    bool changePlayerPosition = false;             // whether he is moved there

    static void bind(sc::TypeBinder<Tasks>& b);
};
