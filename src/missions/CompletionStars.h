#pragma once
// The stars of the mission-complete panel: one for each mission of the career, filled for those
// done (the one just completed included) and empty for those still to come, so the panel shows
// how far the career has gone. Set each time the panel shows, while the gameplay controller's
// Missionindex is still the mission just completed (it moves on when the panel hides).

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class CompletionStars : public sc::Component {
public:
    std::vector<sc::Ref<sc::ui::Image>> stars;  // left to right; those beyond the career's length are hidden
    sc::render::TextureRef filled;              // a mission done
    sc::render::TextureRef empty;               // a mission to come

    void OnEnable() override;

    static void bind(sc::TypeBinder<CompletionStars>& b);
};
