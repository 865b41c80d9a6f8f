#!/usr/bin/env bash
# Bakes the city's buildings: each block's buildings become one object per material, drawn by the
# merged mesh meshes/Block_X_Z_BuildingsMesh.mesh; the parts keep their colliders but no longer
# draw. Into a copy of the assets unless told otherwise, so the committed city stays as it is:
#
#   tools/bake_city.sh [ASSETS_DIR] [STORMCITY]     # default /tmp/stormcity-baked, build/stormcity
#   build/stormcity --bench-fps --assets /tmp/stormcity-baked
#
# Steps: copy the assets (when ASSETS_DIR is not the source tree's), make the city with
# --bakeable (buildings grouped, painted with one material per colour, a MeshMerger on each
# block), then run every block's merger with `stormcity --merge City:City/Blocks/Block_X_Z ...`,
# which writes the meshes and rewrites prefabs/City.json.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-/tmp/stormcity-baked}"
game="${2:-$here/build/stormcity}"
if [ "$(realpath -m "$out")" != "$here/assets" ]; then
  rm -rf "$out"
  cp -r "$here/assets" "$out"
fi
python3 "$here/tools/make_city.py" --bakeable --out "$out/prefabs/City.json"
blocks=$(python3 - "$out/prefabs/City.json" <<'PY'
import json, sys
city = json.load(open(sys.argv[1]))["object"]
blocks = next(c for c in city["children"] if c["name"] == "Blocks")
print(" ".join(f"City:City/Blocks/{b['name']}" for b in blocks["children"]
               if any(c["type"] == "MeshMerger" for c in b.get("components", []))))
PY
)
# shellcheck disable=SC2086
"$game" --merge $blocks --assets "$out"
