#pragma once
// Draws a full-screen fade from an animator's state: while the animator on this object is in
// `state`, the image's opacity rises from 0 to `maxAlpha` over the first half of the state and
// falls back to 0 over the second half; in any other state the image is clear. The training's
// fade ("Fade In Out", 2 s) thus covers the screen fully 1 s after it starts, the moment the next
// task is put in place.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class FadeByState : public sc::Component {
public:
    sc::Ref<sc::ui::Image> image;       // the full-screen image; its colour's alpha is set
    std::string state = "Fade In Out";  // the animator state that fades
    float maxAlpha = 1;                 // 0..1

    // After the animator's own LateUpdate (it is listed before this component).
    void LateUpdate() override;

    static void bind(sc::TypeBinder<FadeByState>& b);
};
