#!/usr/bin/env bash
# Makes the game's sound files in assets/audio/: the background music (synthesised with sox),
# the spoken voice-overs (espeak-ng, then levelled with sox) and the UI click.
#
#   tools/generate_audio.sh            regenerate everything
#
# The output is the same byte for byte on every run (sox runs in its repeatable mode and
# espeak-ng has no randomness), so regenerating changes nothing unless this file changed.
# The voice-over texts are in VOICE_LINES below; change a line and run the script again.
# Every clip's length times a wait of the game (a briefing lasts as long as its voice-over),
# so after changing a text check the lengths the script prints.
set -euo pipefail

cd "$(dirname "$0")/.."
OUT=assets/audio
RATE=22050          # Hz, for every file
VOICE=en-us         # espeak-ng voice
SPEED=150           # words per minute (espeak-ng's default is 175: slightly slowed)
VORBIS_QUALITY=4    # sox -C for Ogg Vorbis, 0 (small) .. 10 (best)

# ---- Voice-over texts: clip name | spoken text ------------------------------------------------
# Scene fields that use them:
#   vo_mission_info           Audio_Manager.MissionInfo_Clip (gameplay briefing)
#   vo_training_info          Audio_Manager.TrainingInfo_Clip (training introduction)
#   vo_training_complete      Audio_Manager.TrainingComplete_Clip (end of training)
#   vo_task_*                 Tutorial_Manager.AllTasks[i].clip, in task order
#   vo_mission*_goto          Mission_Data.GotoGangsterLocationVoiceover of missions 1..4
VOICE_LINES=$(cat <<'EOF'
vo_mission_info|Storm City needs you, hero. Gangsters have taken over the streets. Wait for the call, then go to each location and stop them.
vo_training_info|Welcome to your training. Follow the instructions on the screen to learn how to move, jump and fly.
vo_training_complete|Well done! You have Successfully Completed your Training
vo_task_ring|Use the joystick to move into the glowing ring.
vo_task_ledge|Press the jump button to jump onto the ledge.
vo_task_rooftop|Press the fly button and fly up to the rooftop.
vo_task_exit_car|Exit Car. Press the exit button to step out of the car.
vo_task_kick|Use your super kick to knock the car away.
vo_task_lightning|Last task. Aim at the target and throw your lightning.
vo_mission1_goto|Gangsters are robbing the bank downtown. Fly there now and stop them!
vo_mission2_goto|A gang is hiding in the warehouses at the harbour. Follow the route and take them down.
vo_mission3_goto|Armed gangsters have taken over the central park. Get there fast and protect the people.
vo_mission4_goto|The gang boss is waiting on the roof of the tower. Fly up and end this for good.
EOF
)

# ---- Tools --------------------------------------------------------------------------------------
for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "generate_audio: $tool is not installed (Debian package: $tool)" >&2; exit 1; }
done
sox -h 2>/dev/null | grep -q 'AUDIO FILE FORMATS:.* ogg' ||
  { echo "generate_audio: this sox cannot write Ogg Vorbis (install libsox-fmt-all)" >&2; exit 1; }

SOX=(sox -R -V1)   # -R: repeatable output (fixed stream serial number and dither seed)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

# ---- Background music -------------------------------------------------------------------------
# 100 beats per minute in 4/4: a bar is 2.4 s, an eighth note 0.3 s. Sixteen bars (38.4 s) of a
# pad, an arpeggio and a bass line over a minor-key progression; short fades at both ends let it
# loop without a click.
BAR=2.4
EIGHTH=0.3
HALF=1.2
LENGTH=38.4        # s: sixteen bars
# One chord per bar: root, third, fifth (the arpeggio adds the root an octave up).
CHORDS=(
  "A3 C4 E4" "F3 A3 C4" "C4 E4 G4" "G3 B3 D4"
  "A3 C4 E4" "F3 A3 C4" "C4 E4 G4" "E3 G#3 B3"
  "F3 A3 C4" "G3 B3 D4" "E3 G3 B3" "A3 C4 E4"
  "F3 A3 C4" "G3 B3 D4" "C4 E4 G4" "A3 C4 E4"
)
up_octave() { local n=$1; echo "${n%?}$(( ${n: -1} + 1 ))"; }
down_octave() { local n=$1; echo "${n%?}$(( ${n: -1} - 1 ))"; }

pad=() arp=() bass=()
for chord in "${CHORDS[@]}"; do
  read -r root third fifth <<<"$chord"
  [ ${#pad[@]} -gt 0 ] && pad+=(":") && bass+=(":")
  # Pad: the triad on soft triangle waves, swelling in and out over the bar.
  pad+=(synth "$BAR" triangle "$root" triangle "$third" triangle "$fifth" remix - fade q 0.5 "$BAR" 0.6)
  # Bass: the root two octaves down, two half notes per bar.
  low=$(down_octave "$(down_octave "$root")")
  bass+=(synth "$HALF" sine "$low" fade q 0.02 "$HALF" 0.4 : synth "$HALF" sine "$low" fade q 0.02 "$HALF" 0.4)
  # Arpeggio: plucked chord tones an octave up, eight per bar.
  notes=("$(up_octave "$root")" "$(up_octave "$third")" "$(up_octave "$fifth")" "$(up_octave "$(up_octave "$root")")")
  for i in 0 1 2 3 2 1 2 1; do
    [ ${#arp[@]} -gt 0 ] && arp+=(":")
    arp+=(synth "$EIGHTH" pluck "${notes[$i]}" fade q 0.005 "$EIGHTH" 0.1)
  done
done
# Each ':' starts the next note's effects chain; the notes follow one another in one file.
"${SOX[@]}" -n -r "$RATE" -c 1 "$TMP/pad.wav" "${pad[@]}"
"${SOX[@]}" -n -r "$RATE" -c 1 "$TMP/bass.wav" "${bass[@]}"
"${SOX[@]}" -n -r "$RATE" -c 1 "$TMP/arp.wav" "${arp[@]}"
"${SOX[@]}" -m -v 0.45 "$TMP/pad.wav" -v 0.8 "$TMP/bass.wav" -v 0.55 "$TMP/arp.wav" "$TMP/music.wav" \
  gain -6 reverb 35 50 60 gain -n -3 fade q 0.5 "$LENGTH" 1.5
"${SOX[@]}" "$TMP/music.wav" -C "$VORBIS_QUALITY" "$OUT/bg_music.ogg"

# ---- Voice-overs ------------------------------------------------------------------------------
while IFS='|' read -r name text; do
  [ -n "$name" ] || continue
  espeak-ng -v "$VOICE" -s "$SPEED" -w "$TMP/$name.raw.wav" "$text"
  # Mono at the game's rate, peaks at -1 dB, a breath of silence after the sentence.
  "${SOX[@]}" "$TMP/$name.raw.wav" -r "$RATE" -c 1 -C "$VORBIS_QUALITY" "$OUT/$name.ogg" norm -1 pad 0 0.3
done <<<"$VOICE_LINES"

# ---- UI click ---------------------------------------------------------------------------------
"${SOX[@]}" -n -r "$RATE" -c 1 -b 16 "$OUT/ui_click.wav" synth 0.045 sine 1800-900 fade q 0.002 0.045 0.035 gain -8

# ---- Gangster death (Gangster template's AudioSource) --------------------------------------------
# A falling groan over a short burst of noise: the enemy's death sound, about half a second.
"${SOX[@]}" -n -r "$RATE" -c 1 -b 16 "$OUT/sfx_enemy_death.wav" synth 0.55 sawtooth 220-70 synth 0.55 brownnoise mix \
  fade q 0.01 0.55 0.3 gain -n -6

# ---- Super kick (the hero's KickLeg AudioSource) ------------------------------------------------
# A low thump with a metallic crunch on top: the hero's boot meeting a car, a quarter second.
"${SOX[@]}" -n -r "$RATE" -c 1 -b 16 "$OUT/sfx_kick.wav" synth 0.28 sine 90-40 synth 0.28 pinknoise mix \
  fade q 0.003 0.28 0.2 gain -n -4

# ---- Lengths (the designer's table) -----------------------------------------------------------
printf '%-22s %10s %9s\n' clip seconds bytes
for f in "$OUT"/*.ogg "$OUT"/*.wav; do
  printf '%-22s %10.3f %9d\n' "$(basename "${f%.*}")" "$(soxi -D "$f")" "$(stat -c %s "$f")"
done
