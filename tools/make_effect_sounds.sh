#!/usr/bin/env bash
# Makes the sounds of the explosive effects in assets/audio/ with sox (mono, 22 050 Hz, 16-bit
# WAV), each played by an AudioSource of the effect's template when the effect appears:
#
#   sfx_explosion       Blast (a vehicle blowing up, 2.5 s) and MissileBlast (2.3 s)      2.2 s
#   sfx_hit             BulletHit (sparks of a bullet on the hero or a car)               0.18 s
#   sfx_rifle_shot      RifleBullet (the hero's rifle)                                    0.3 s
#   sfx_gangster_shot   EnemyBullet (the gangsters' guns)                                 0.35 s
#   sfx_thunder         SkyLightningStrike                                                2.6 s
#   sfx_wave_whoosh     WaveOutwards (the released lightning wave, shown for 1 s)         1.0 s
#   sfx_zap             LightningHit (the thrown bolt's impact), ElectricDieEffect        0.45 s
#
# sox runs in its repeatable mode (-R: fixed dither and noise seeds), so running the script
# again writes the same bytes.
#
#   tools/make_effect_sounds.sh
set -euo pipefail

cd "$(dirname "$0")/.."
# shellcheck source=tools/sox_common.sh
source tools/sox_common.sh

# ---- Explosion: a sharp crack over a deep rumble that rolls away -------------------------------
make "$TMP/crack.wav" synth 0.25 whitenoise highpass 900 fade q 0.001 0.25 0.24 gain -3
make "$TMP/boom.wav" synth 2.2 brownnoise lowpass 380 lowpass 380 synth 2.2 sine mix 55-30 \
  fade q 0.004 2.2 2.0 overdrive 12 gain -n -2
"${SOX[@]}" -m "$TMP/crack.wav" "$TMP/boom.wav" -b 16 "$OUT/sfx_explosion.wav" gain -n -1

# ---- Hit: a bright tick and a short metallic ring ----------------------------------------------
make "$TMP/tick.wav" synth 0.05 whitenoise bandpass 3500 1.5q fade q 0.0005 0.05 0.045
make "$TMP/ring.wav" synth 0.18 sine 2300 sine 3170 remix - fade q 0.001 0.18 0.17 gain -6
"${SOX[@]}" -m "$TMP/tick.wav" "$TMP/ring.wav" -b 16 "$OUT/sfx_hit.wav" gain -n -4

# ---- Gunshots: a crack and a body thump; the gangsters' guns are lower and rougher -------------
make "$TMP/rcrack.wav" synth 0.3 whitenoise highpass 1500 fade q 0.0005 0.3 0.28 gain -2
make "$TMP/rbody.wav" synth 0.3 sine 140-50 synth 0.3 pinknoise mix lowpass 1200 fade q 0.001 0.3 0.26
"${SOX[@]}" -m "$TMP/rcrack.wav" "$TMP/rbody.wav" -b 16 "$OUT/sfx_rifle_shot.wav" gain -n -3
make "$TMP/gcrack.wav" synth 0.35 pinknoise highpass 700 fade q 0.0008 0.35 0.32 overdrive 8
make "$TMP/gbody.wav" synth 0.35 sine 100-40 synth 0.35 brownnoise mix lowpass 900 fade q 0.002 0.35 0.3
"${SOX[@]}" -m "$TMP/gcrack.wav" "$TMP/gbody.wav" -b 16 "$OUT/sfx_gangster_shot.wav" gain -n -4

# ---- Thunder: the strike's snap, then a long uneven rumble -------------------------------------
make "$TMP/snap.wav" synth 0.12 whitenoise highpass 2000 fade q 0.0005 0.12 0.11
make "$TMP/roll.wav" synth 2.6 brownnoise lowpass 300 tremolo 3.5 60 fade q 0.02 2.6 2.2 gain -n -2
make "$TMP/deep.wav" synth 2.6 brownnoise lowpass 160 fade q 0.3 2.6 2.0 gain -n -4
"${SOX[@]}" -m "$TMP/snap.wav" "$TMP/roll.wav" "$TMP/deep.wav" -b 16 "$OUT/sfx_thunder.wav" gain -n -1

# ---- Wave whoosh: filtered noise sweeping up and out over a falling hum ------------------------
# (no longer than the wave is shown: switching it off stops its sound)
make "$OUT/sfx_wave_whoosh.wav" synth 1.0 pinknoise synth 1.0 sine mix 180-60 bandpass 700 0.8q \
  fade h 0.25 1.0 0.6 tremolo 14 25 gain -n -3

# ---- Zap: a buzzing electric crackle -----------------------------------------------------------
make "$TMP/buzz.wav" synth 0.45 square 120-90 synth 0.45 whitenoise mix tremolo 38 80 highpass 400 \
  fade q 0.002 0.45 0.3 overdrive 10
make "$TMP/fizz.wav" synth 0.45 whitenoise bandpass 5000 2q tremolo 23 90 fade q 0.001 0.45 0.4 gain -6
"${SOX[@]}" -m "$TMP/buzz.wav" "$TMP/fizz.wav" -b 16 "$OUT/sfx_zap.wav" gain -n -4

for f in sfx_explosion sfx_hit sfx_rifle_shot sfx_gangster_shot sfx_thunder sfx_wave_whoosh sfx_zap; do
  printf '%-20s %6.3f s %7d bytes\n' "$f" "$(soxi -D "$OUT/$f.wav")" "$(stat -c %s "$OUT/$f.wav")"
done
