#pragma once
// The hero's aura settings: writes its fields into the aura properties of a list of shared
// materials (the hero's skinned materials, drawn with the "aura" shader: a noisy glowing outline
// around the body and a rim light). The materials are shared, so every object drawn with them
// changes at once. With `_editMode` on, the fields are written every frame (tuning from the
// inspector); otherwise only UpdateAura() writes them. Nothing is read back from the materials.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/data/Registry.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <vector>

class AuraControl : public sc::Component {
public:
    std::vector<sc::render::MaterialRef> _auraMat;  // written in list order; may be empty
    sc::Color _AuraColor{0, 1, 0, 1};               // "_Color2": the outline's colour
    sc::Color _RimColor{0, 1, 0, 1};                // "_ColorR": the rim light's colour
    sc::render::TextureRef _noiseTexture;           // "_NoiseTex": the outline's scrolling noise (null allowed)
    float _auraWidth = 0.3f;                        // "_Outline": outline width (tenths of a metre; 0 hides it)
    float _AuraZ = -0.05f;                          // "_OutlineZ": outline shift along the view (m, negative = away)
    float _noiseScale = 0.01f;                      // "_Scale": noise repeats per screen pixel
    float _speedX = 3.0f;                           // "_SpeedX": noise scroll (tenths of a repeat per second)
    float _speedY = 3.0f;                           // "_SpeedY"
    float _noiseOpacity = 10.0f;                    // "_Opacity": outline opacity (tenths)
    float _brightness = 2.0f;                       // "_Brightness": glow multiplier
    float _rimEdge = 0.1f;                          // "_Edge": rim threshold 0..1
    float _rimPower = 1.0f;                         // "_RimPower": rim falloff exponent
    bool _editMode = false;                         // write the settings every frame

    // Writes the twelve properties into every material of _auraMat.
    void UpdateAura();
    // Hides the outline ("_Outline" = 0) on every material; the other properties stay.
    void RevertAura();

    void Update() override;

    static void bind(sc::TypeBinder<AuraControl>& b);
};
