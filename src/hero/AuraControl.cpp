/*
 * Copies the component's fields one way into a list of materials under fixed property names. The
 * fields stay the source of the settings: a revert touches only the materials, and the next
 * UpdateAura writes everything again.
 */
#include "hero/AuraControl.h"

void AuraControl::UpdateAura() {
    for (const sc::render::MaterialRef& m : _auraMat) {
        // An empty slot is passed over, so the materials after it still get their values.
        if (!m) continue;
        m->setColor("_Color2", _AuraColor);
        m->setColor("_ColorR", _RimColor);
        m->setFloat("_Outline", _auraWidth);
        m->setFloat("_OutlineZ", _AuraZ);
        m->setFloat("_Scale", _noiseScale);
        m->setFloat("_SpeedX", _speedX);
        m->setFloat("_SpeedY", _speedY);
        m->setTexture("_NoiseTex", _noiseTexture);
        m->setFloat("_Opacity", _noiseOpacity);
        m->setFloat("_Brightness", _brightness);
        m->setFloat("_Edge", _rimEdge);
        m->setFloat("_RimPower", _rimPower);
    }
}

// Writes the zero width straight to the materials and leaves _auraWidth alone, so a later
// UpdateAura brings the outline back at its configured width, such as 0.3. While _editMode is on,
// the next Update does that.
void AuraControl::RevertAura() {
    for (const sc::render::MaterialRef& m : _auraMat)
        if (m) m->setFloat("_Outline", 0.0f);
}

void AuraControl::Update() {
    if (_editMode) UpdateAura();
}

void AuraControl::bind(sc::TypeBinder<AuraControl>& b) {
    b.field("_auraMat", &AuraControl::_auraMat)
        .field("_AuraColor", &AuraControl::_AuraColor)
        .field("_RimColor", &AuraControl::_RimColor)
        .field("_noiseTexture", &AuraControl::_noiseTexture)
        .field("_auraWidth", &AuraControl::_auraWidth)
        .field("_AuraZ", &AuraControl::_AuraZ)
        .field("_noiseScale", &AuraControl::_noiseScale)
        .field("_speedX", &AuraControl::_speedX)
        .field("_speedY", &AuraControl::_speedY)
        .field("_noiseOpacity", &AuraControl::_noiseOpacity)
        .field("_brightness", &AuraControl::_brightness)
        .field("_rimEdge", &AuraControl::_rimEdge)
        .field("_rimPower", &AuraControl::_rimPower)
        .field("_editMode", &AuraControl::_editMode)
        .op("UpdateAura", &AuraControl::UpdateAura)
        .op("RevertAura", &AuraControl::RevertAura);
}
