#pragma once
// The ears of the scene, usually on the camera. While at least one enabled listener is on an
// active object, the game is heard; with none, sounds still play (their state goes on) but
// are silent. Switch it with setEnabled().

#include "platform/core/Object.h"
#include "platform/data/Registry.h"

namespace sc {

class AudioListener final : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    static void bind(TypeBinder<AudioListener>&) {}
};

}  // namespace sc
