#!/usr/bin/env bash
# Makes the sounds of the beams, thrown weapons, missiles and the shield in assets/audio/ with sox
# (mono, 22 050 Hz, 16-bit WAV), each played by an AudioSource of the template named:
#
#   sfx_laser           LaserBeam: a buzzing hum, looped while the beam is on          1.0 s (loops)
#   sfx_bolt_throw      ThrowLightningGlow: crackle gathering in the hand, a snap as the
#                       bolt leaves at 1.0 s                                           1.2 s
#   sfx_whoosh_hammer   ThrownHammer's Whoosh: the throw cutting the air               0.5 s
#   sfx_missile         Missile's Engine: the launch's bang and the rocket's roar
#                       fading as it flies off                                         3.5 s
#   sfx_shield          ShieldBubble: a rising shimmer as the bubble goes up            0.9 s
#
# sox runs in its repeatable mode (-R: fixed dither and noise seeds), so running the script
# again writes the same bytes.
#
#   tools/make_beam_sounds.sh
set -euo pipefail

cd "$(dirname "$0")/.."
# shellcheck source=tools/sox_common.sh
source tools/sox_common.sh

# ---- Laser hum: a sawtooth drone and its octave, throbbing; whole cycles in the second, so the
# loop has no seam (110 Hz, 220 Hz, an 8 Hz throb) ------------------------------------------------
make "$TMP/drone.wav" synth 1.0 sawtooth 110 synth 1.0 sine mix 220 lowpass 1400 tremolo 8 35
make "$TMP/sizzle.wav" synth 1.0 sine 1760 synth 1.0 sine mix 1650 tremolo 16 60 gain -14
"${SOX[@]}" -m "$TMP/drone.wav" "$TMP/sizzle.wav" -b 16 "$OUT/sfx_laser.wav" gain -n -6

# ---- Bolt throw: crackles thickening for a second, then the snap of the release -----------------
make "$TMP/gather.wav" synth 1.2 whitenoise tremolo 27 90 tremolo 11 70 bandpass 3000 1q \
  fade t 0.9 1.2 0.25 gain -4
make "$TMP/hum.wav" synth 1.2 square 60-140 lowpass 500 fade t 0.9 1.2 0.25 gain -14
make "$TMP/snap.wav" synth 0.2 whitenoise highpass 1500 fade q 0.001 0.2 0.18 pad 1.0 0
"${SOX[@]}" -m "$TMP/gather.wav" "$TMP/hum.wav" "$TMP/snap.wav" -b 16 "$OUT/sfx_bolt_throw.wav" gain -n -3

# ---- Hammer whoosh: noise swept through a band, swelling and gone ---------------------------------
make "$OUT/sfx_whoosh_hammer.wav" synth 0.5 pinknoise bandpass 600 1.5q bend 0,1200,0.4 \
  fade h 0.12 0.5 0.35 gain -n -4

# ---- Missile: the launch's bang, then the roar of the motor dying away ------------------------------
make "$TMP/bang.wav" synth 0.3 whitenoise lowpass 2500 fade q 0.002 0.3 0.27 gain -2
make "$TMP/roar.wav" synth 3.5 brownnoise synth 3.5 pinknoise mix lowpass 1800 tremolo 31 20 \
  fade q 0.05 3.5 3.2 gain -n -6
"${SOX[@]}" -m "$TMP/bang.wav" "$TMP/roar.wav" -b 16 "$OUT/sfx_missile.wav" gain -n -2

# ---- Shield: two glassy tones rising together with a shimmer ---------------------------------------
make "$TMP/rise.wav" synth 0.9 sine 330-660 synth 0.9 sine mix 495-990 tremolo 12 40 fade q 0.05 0.9 0.5
make "$TMP/air.wav" synth 0.9 pinknoise highpass 3000 fade h 0.1 0.9 0.6 gain -12
"${SOX[@]}" -m "$TMP/rise.wav" "$TMP/air.wav" -b 16 "$OUT/sfx_shield.wav" reverb 30 gain -n -5

for f in sfx_laser sfx_bolt_throw sfx_whoosh_hammer sfx_missile sfx_shield; do
  printf '%-20s %6.3f s %7d bytes\n' "$f" "$(soxi -D "$OUT/$f.wav")" "$(stat -c %s "$OUT/$f.wav")"
done
