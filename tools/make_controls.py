#!/usr/bin/env python3
"""Writes the hero's on-screen controls: the "Controls" root of the gameplay and training scenes,
and the minimap of the gameplay screen (the "Minimap" child of assets/prefabs/GameplayUI.json).

    python3 tools/make_controls.py            # rewrite both scenes' Controls root and the minimap
    python3 tools/make_controls.py --check    # exit 1 if a scene's Controls differ from this script

Only the "Controls" root object of each scene is replaced; every other root keeps its text byte
for byte, so others can edit the rest of the scene file.

Layout, in reference pixels of the 1280 x 720 canvas, measured from the bottom-right corner
(every button is anchored there), so that the right thumb reaches all of them on a phone held
in landscape:
  - movement (round): JUMP in the corner, SPRINT, FLY and AIM around it;
  - powers (violet squares): a 2 x 3 block between the hero and SPRINT, KICK next to SPRINT; the
    car buttons (grey, smaller) on top of the block;
  - weapons (orange squares): a row over FLY and AIM, RIFLE right above AIM, SWAP over them.
The left 45 % of the screen belongs to the joystick; the middle of the lower screen, where the
hero stands, stays clear of buttons; the upper middle stays free for the camera pad; the pause button (top right, 96 px, 84 px below the top edge for the
banner) and the mission timer (top centre) of GameplayUI stay clear.

Each button's keys come from the named-button table in src/platform/input/Controls.cpp: the
button's ButtonShortcut names it, and its PowerButtonDisplay prints the key on the badge.
"""

import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"
HERO_PREFAB = ROOT / "assets" / "prefabs" / "Hero.json"

# Colours (RGBA hex): each group has its own ring colour; every face is the same dark glass.
FACE = "#0B1426B0"
OVERLAY = "#02050CC4"  # the cooldown sweep: dark enough to read "not now" over any colour
BADGE = "#0B1426F0"
BADGE_TEXT = "#FFE8A3"
STATUS_TEXT = "#FFD54F"
CROSSHAIR = "#FFFFFFE6"
CROSSHAIR_RING = "#FFFFFF40"
SECONDS_TEXT = "#FFD23F"  # the cooldown seconds: warm yellow on the dark sweep
MOVE_COLOURS = {"Sprint": "#7ED957E0", "Fly": "#4FC3F7E0", "Aim": "#FF5A5AE0", "Jump": "#F5C518E8"}
POWER = "#9D8CFFE8"
WEAPON = "#FF9F43E8"
CAR = "#9FB3BDE0"

SQUARE_RADIUS = 22.0  # corner radius of the power and weapon squares


def rect(anchor_min, anchor_max, pivot=(0.5, 0.5), offset=(0, 0), size=(0, 0)):
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "offset": list(offset), "size": list(size)}


def stretch(size=(0, 0), offset=(0, 0)):
    return rect((0, 0), (1, 1), offset=offset, size=size)


def call(target, type_, op):
    return {"target": target, "type": type_, "op": op}


class Btn:
    """One hero button: where it sits, how it looks, what it calls and what it shows."""

    def __init__(self, name, label, shortcut, x, y, size, colour, round_=False, font=None,
                 shows="Key", power=None, on_down=(), on_up=(), on_click=()):
        self.name, self.label, self.shortcut = name, label, shortcut
        self.x, self.y, self.size, self.colour, self.round = x, y, size, colour, round_
        self.font = font or (24 if round_ else 17)
        self.shows, self.power = shows, power
        self.on_down, self.on_up, self.on_click = list(on_down), list(on_up), list(on_click)

    def build(self, path):
        s = self.size
        radius = s / 2 if self.round else SQUARE_RADIUS
        ring = 10 if s >= 140 else 7 if self.round else 6  # px of coloured ring around the face
        button = {"type": "Button", "focusable": False}
        for key, calls in (("onDown", self.on_down), ("onUp", self.on_up), ("onClick", self.on_click)):
            if calls:
                button[key] = calls
        components = [
            rect((1, 0), (1, 0), offset=(self.x, self.y), size=(s, s)),
            {"type": "Image", "color": self.colour, "cornerRadius": radius},
            button,
            {"type": "ButtonShortcut", "inputButton": self.shortcut},
        ]
        if self.power:
            components.append({"type": "Allbuttons", "usePower": True, "SelectYourPower": self.power})
        has_status = self.shows in ("Laser", "Hammer", "Rifle", "Missile")
        components.append({
            "type": "PowerButtonDisplay", "shows": self.shows,
            "label": f"{path}/Label", "keyHint": f"{path}/KeyBadge/Key",
            **({"overlay": f"{path}/Overlay", "seconds": f"{path}/Seconds"}
               if self.shows in ("Power", "Laser", "Rifle", "Missile") else {}),
            **({"status": f"{path}/Status"} if has_status else {}),
        })
        face_radius = max(radius - ring, 4.0)
        children = [
            {"name": "Face", "components": [
                stretch(size=(-2 * ring, -2 * ring)),
                {"type": "Image", "color": FACE, "cornerRadius": face_radius, "raycastTarget": False}]},
        ]
        if self.shows in ("Power", "Laser", "Rifle", "Missile"):
            # Hidden until a cooldown runs; PowerButtonDisplay sets its anchors. It covers the
            # coloured ring too, so that the part still cooling is plainly darker; the texts
            # come after it and stay readable on it.
            children.append({"name": "Overlay", "active": False, "components": [
                stretch(),
                {"type": "Image", "color": OVERLAY, "cornerRadius": radius, "raycastTarget": False}]})
        # The name sits a little high when a status line shares the face.
        children.append({"name": "Label", "components": [
            stretch(offset=(0, 7 if has_status else 0)),
            {"type": "Text", "text": self.label, "fontSize": self.font, "color": "#FFFFFF"}]})
        if has_status:
            children.append({"name": "Status", "components": [
                rect((0.5, 0), (0.5, 0), pivot=(0.5, 0), offset=(0, ring + 5), size=(s - 2 * ring - 4, 16)),
                {"type": "Text", "text": "", "fontSize": 13, "color": STATUS_TEXT}]})
        if self.shows in ("Power", "Laser", "Rifle", "Missile"):
            # The seconds left stand in the top-left corner, opposite the key, so that the name
            # stays readable on every button while the cooldown blocks them all.
            children.append({"name": "Seconds", "components": [
                rect((0, 1), (0, 1), pivot=(0, 1), offset=(ring + 1, -ring), size=(24, 22)),
                {"type": "Text", "text": "", "fontSize": 19, "color": SECONDS_TEXT}]})
        # The key badge overlaps the top-right corner; its width follows the key's name.
        corner = 14 if self.round else 6
        children.append({"name": "KeyBadge", "components": [
            rect((1, 1), (1, 1), offset=(-corner, -corner), size=(24, 24)),
            {"type": "Image", "color": BADGE, "cornerRadius": 7.0, "raycastTarget": False}],
            "children": [{"name": "Key", "components": [
                stretch(),
                {"type": "Text", "text": "", "fontSize": 14, "color": BADGE_TEXT}]}]})
        return {"name": self.name, "components": components, "children": children}


HERO = "Hero"


def movement_buttons():
    # The movement cluster as the players already know it.
    return {
        "SprintBtn": Btn("SprintBtn", "SPRINT", "Sprint", -300, 86, 104, MOVE_COLOURS["Sprint"], True, font=21,
                         on_down=[call(HERO, "BasicBehaviour", "StartSprint")],
                         on_up=[call(HERO, "BasicBehaviour", "StopSprint")]),
        "FlyBtn": Btn("FlyBtn", "FLY", "Fly", -262, 226, 104, MOVE_COLOURS["Fly"], True,
                      on_down=[call(HERO, "FlyBehaviour", "FlyNow")]),
        "AimBtn": Btn("AimBtn", "AIM", "Aim", -116, 290, 104, MOVE_COLOURS["Aim"], True,
                      on_down=[call(HERO, "AimBehaviourBasic", "AimOn")],
                      on_up=[call(HERO, "AimBehaviourBasic", "AimOff")]),
        "JumpBtn": Btn("JumpBtn", "JUMP", "Jump", -124, 112, 148, MOVE_COLOURS["Jump"], True, font=28,
                       on_down=[call(HERO, "MoveBehaviour", "JumpButton")]),
    }


# The power block: two columns 88 px apart between the hero (who stands in the middle of the
# lower screen) and SPRINT, four rows from the bottom edge; KICK and BOLT nearest the thumb.
P = 76      # px, power square
COL = [-396, -484]   # x from the right edge: the column by SPRINT, the outer one
ROW = [46, 134, 222, 310]


def power_buttons(shield_bubble):
    shield_click = [call(f"{HERO}/ShieldBubble", "EffectTime", "StartEffect")] if shield_bubble else []
    return {
        "KickBtn": Btn("KickBtn", "KICK", "Kick", COL[0], ROW[0], P, POWER, font=16, shows="Power", power="Kick"),
        "LaserBtn": Btn("LaserBtn", "LASER", "LaserBeam", COL[1], ROW[0], P, POWER, font=16, shows="Laser",
                        power="LaserBeam",
                        on_down=[call(HERO, "AllPowers", "LaserON")], on_up=[call(HERO, "AllPowers", "LaserOff")]),
        "BoltBtn": Btn("BoltBtn", "BOLT", "ThrowLightning", COL[0], ROW[1], P, POWER, font=16, shows="Power",
                       power="ThrowLightning"),
        "ShieldBtn": Btn("ShieldBtn", "SHIELD", "Shield", COL[1], ROW[1], P, POWER, font=15, shows="Power",
                         power="Shield", on_click=shield_click),
        "SkyStrikeBtn": Btn("SkyStrikeBtn", "SKY\nSTRIKE", "LightningFromSky", COL[0], ROW[2], P, POWER, font=14,
                            shows="Power", power="LightningFromSky"),
        "WaveBtn": Btn("WaveBtn", "WAVE", "LightningWave", COL[1], ROW[2], P, POWER, font=16, shows="Power",
                       power="LightningWave"),
        # Getting in and out is bound beside the power path, which still runs its cooldown.
        "EnterCarBtn": Btn("EnterCarBtn", "ENTER\nCAR", "EnterCar", COL[1], ROW[3], 68, CAR, font=13, shows="Power",
                           power="EnterCar", on_click=[call(HERO, "VehicleDriver", "EnterCar")]),
        "ExitCarBtn": Btn("ExitCarBtn", "EXIT\nCAR", "ExitCar", COL[0], ROW[3], 68, CAR, font=13, shows="Power",
                          power="ExitCar", on_click=[call(HERO, "VehicleDriver", "ExitCar")]),
    }


def weapon_buttons():
    # A row over the movement buttons, RIFLE right above AIM; SWAP over HAMMER and MISSILE, below
    # the pause button's level.
    W = 84
    return {
        "HammerBtn": Btn("HammerBtn", "HAMMER", "Hammer", -314, 398, W, WEAPON, shows="Hammer", font=15,
                         on_click=[call(HERO, "Weapons", "HammerThrowandReturn")]),
        "MissileBtn": Btn("MissileBtn", "MISSILE", "Missile", -214, 398, W, WEAPON, shows="Missile", font=15,
                          on_click=[call(HERO, "Weapons", "ShootMissile")]),
        "RifleBtn": Btn("RifleBtn", "RIFLE", "Rifle", -112, 398, W, WEAPON, shows="Rifle", font=16,
                        on_down=[call(HERO, "Weapons", "ShootPressDown"), call(HERO, "AimBehaviourBasic", "ShootDown")],
                        on_up=[call(HERO, "Weapons", "ShootPressup"), call(HERO, "AimBehaviourBasic", "ShootUp")]),
        "SwapBtn": Btn("SwapBtn", "SWAP", "ChangeWeapon", -264, 494, 68, WEAPON, font=14, shows="Power",
                       power="ChangeWeapon"),
    }


# Shown only at the wheel, where JUMP and SPRINT were (hidden there), on the same keys.
VEHICLE = "#FF7043E8"


def vehicle_buttons():
    def hold(name, label, shortcut, x, y, size, on, off, font):
        return Btn(name, label, shortcut, x, y, size, VEHICLE, True, font=font,
                   on_down=[call(HERO, "VehicleDriver", on)], on_up=[call(HERO, "VehicleDriver", off)])
    return [hold("BrakeBtn", "BRAKE", "Jump", -124, 112, 148, "HoldBrake", "ReleaseBrake", 26),
            hold("UpBtn", "UP", "Jump", -124, 112, 148, "HoldClimb", "ReleaseClimb", 28),
            hold("DownBtn", "DOWN", "Sprint", -300, 86, 104, "HoldDive", "ReleaseDive", 21)]


def group(name, children):
    return {"name": name, "components": [stretch()], "children": children}


def crosshair(p):
    """The centre mark: where bolts, the hammer, bullets and missiles go. A dot at rest, a ring
    with four ticks while aiming. It never takes touches (the camera pad lies under it)."""
    mark = lambda name, size, offset, colour, radius=0.0: {"name": name, "components": [
        rect((0.5, 0.5), (0.5, 0.5), offset=offset, size=size),
        {"type": "Image", "color": colour, "cornerRadius": radius, "raycastTarget": False}]}
    ticks = [mark(f"Tick{i}", size, offset, CROSSHAIR) for i, (size, offset) in enumerate([
        ((3, 12), (0, 17)), ((3, 12), (0, -17)), ((12, 3), (17, 0)), ((12, 3), (-17, 0))])]
    ring = {"name": "Ring", "components": [
        rect((0.5, 0.5), (0.5, 0.5), size=(26, 26)),
        {"type": "Image", "color": CROSSHAIR_RING, "cornerRadius": 13.0, "raycastTarget": False}]}
    return {"name": "Crosshair", "components": [
        stretch(),
        {"type": "AimCrosshair", "resting": f"{p}/Crosshair/Dot", "aiming": f"{p}/Crosshair/Aiming"}],
        "children": [
            mark("Dot", (6, 6), (0, 0), CROSSHAIR, 3.0),
            {"name": "Aiming", "active": False, "components": [stretch()],
             "children": [ring, mark("Centre", (4, 4), (0, 0), CROSSHAIR, 2.0)] + ticks},
        ]}


def order_powers_on_foot():
    return ["KickBtn", "LaserBtn", "BoltBtn", "ShieldBtn", "SkyStrikeBtn", "WaveBtn"]


def controls(scene, joystick_top, shield_bubble):
    move = movement_buttons()
    powers = power_buttons(shield_bubble)
    weapons = weapon_buttons()
    p = "Controls"
    children = [
        {"name": "CameraPad", "components": [rect((0.45, 0), (1, 1)), {"type": "TouchPad", "color": [1, 1, 1, 0.0]}]},
        {"name": "Joystick", "components": [
            rect((0, 0), (0.45, joystick_top)),
            {"type": "FloatingJoystick", "radius": 90, "knobRadius": 38, "deadZone": 0.08,
             "color": [1, 1, 1, 0.55]}]},
        move["SprintBtn"].build(f"{p}/SprintBtn"),
        move["FlyBtn"].build(f"{p}/FlyBtn"),
        move["AimBtn"].build(f"{p}/AimBtn"),
        # The fly button hides this group while the hero flies (not in the training scene).
        group("FlyControls", [move["JumpBtn"].build(f"{p}/FlyControls/JumpBtn")]),
    ]
    children.append(crosshair(p))
    for b in vehicle_buttons():
        built = b.build(f"{p}/{b.name}")
        built["active"] = False
        children.append(built)
    # What the hero cannot do at the wheel hides while he drives; the joystick and the camera pad
    # drive and look, and the car buttons stay.
    on_foot = [f"{p}/SprintBtn", f"{p}/FlyBtn", f"{p}/AimBtn", f"{p}/FlyControls", f"{p}/Crosshair"]
    if scene == "gameplay":
        order = ["KickBtn", "LaserBtn", "BoltBtn", "ShieldBtn", "SkyStrikeBtn", "WaveBtn", "EnterCarBtn", "ExitCarBtn"]
        children.append(group("Powers", [powers[n].build(f"{p}/Powers/{n}") for n in order]))
        order = ["HammerBtn", "MissileBtn", "RifleBtn", "SwapBtn"]
        children.append(group("Weapons", [weapons[n].build(f"{p}/Weapons/{n}") for n in order]))
        on_foot += [f"{p}/Powers/{n}" for n in order_powers_on_foot()] + [f"{p}/Weapons"]
    else:
        # The training teaches the kick and the thrown lightning only, at their gameplay places.
        children.append(group("Powers", [powers[n].build(f"{p}/Powers/{n}") for n in ("KickBtn", "BoltBtn")]))
        on_foot.append(f"{p}/Powers")
    return {
        "name": "Controls",
        "components": [
            {"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720, "sortOrder": 0,
             "gamepadNavigation": False},
            stretch(),
            {"type": "TouchRouter"},
            {"type": "DrivingControls", "onFoot": on_foot, "inCar": [f"{p}/BrakeBtn"],
             "inAir": [f"{p}/UpBtn", f"{p}/DownBtn"]},
        ],
        "children": children,
    }


# ---- The minimap (GameplayUI's "Minimap" child) ---------------------------------------------------
GAMEPLAY_UI = ROOT / "assets" / "prefabs" / "GameplayUI.json"
# The top-left corner: a square of 0.30 x the screen's height inside the safe-area margin (24 px at
# 1080 px high: 2.2 % of the height at the top, 16 reference pixels at the left).
MAP_SIDE = 0.30
SAFE_TOP = 24 / 1080
SAFE_LEFT = 16
MAP_RANGE = 80.0  # metres from the hero to an edge of the map
MAP_COLOURS = {"outside": "#0E141CD9", "margin": "#2A3140", "street": "#8D97A8", "block": "#1D2430",
               "park": "#2F6B3A", "square": "#4A505E"}


def minimap_areas():
    """The ground of the map, from the city's street plan (tools/make_city.py): the paved margin
    inside the boundary, the streets (what the blocks leave of the ring road's square and the
    exit streets through the margin), the blocks, the park and the mission squares."""
    sys.path.insert(0, str(ROOT / "tools"))
    import make_city as city

    def area(x0, z0, x1, z1, colour):
        return {"min": [round(x0, 2), round(z0, 2)], "max": [round(x1, 2), round(z1, 2)], "color": MAP_COLOURS[colour]}

    ring = city.RING + city.STREET / 2
    out = [area(-city.INSIDE, -city.INSIDE, city.INSIDE, city.INSIDE, "margin"),
           area(-ring, -ring, ring, ring, "street")]
    for i in city.EXIT_STREETS:
        c, w = city.street_centre(i), city.STREET / 2
        for lo, hi in ((-city.INSIDE, -ring), (ring, city.INSIDE)):
            out.append(area(c - w, lo, c + w, hi, "street"))
            out.append(area(lo, c - w, hi, c + w, "street"))
    half, core = city.BLOCK / 2, city.BLOCK / 2 - city.SIDEWALK
    for bx in range(city.BLOCKS):
        for bz in range(city.BLOCKS):
            cx, cz = city.block_centre(bx), city.block_centre(bz)
            kind = "park" if (bx, bz) == city.PARK else "block"
            out.append(area(cx - half, cz - half, cx + half, cz + half, kind))
            if (bx, bz) in city.PLAZAS:
                # The open half towards the middle of the map, as make_block lays it.
                x0, x1 = (1.0, core) if cx < 0 else (-core, -1.0)
                out.append(area(cx + x0, cz - core, cx + x1, cz + core, "square"))
    return out


def minimap():
    p = "GameplayUI/Minimap"
    top = 1 - SAFE_TOP
    return {
        "name": "Minimap",
        "components": [
            stretch(),
            {"type": "MiniMap", "map": f"{p}/Frame/Map", "frame": f"{p}/Frame", "distance": f"{p}/Frame/Map/Distance",
             "range": MAP_RANGE},
        ],
        # Shown by MiniMap while the on-screen controls are.
        "children": [{"name": "Frame", "active": False, "components": [stretch()], "children": [{
            "name": "Map",
            "components": [
                dict(rect((0, round(top - MAP_SIDE, 4)), (0, round(top, 4)), pivot=(0, 1), offset=(SAFE_LEFT, 0)), aspect=1),
                {"type": "MapView", "background": MAP_COLOURS["outside"], "border": "#FFFFFFC0", "borderWidth": 3,
                 "cornerRadius": 10, "routeColor": "#40BFFF", "routeWidth": 5, "radius": MAP_RANGE,
                 "areas": minimap_areas()},
            ],
            "children": [{"name": "Distance", "active": False, "components": [
                rect((0.5, 0), (0.5, 0), pivot=(0.5, 1), offset=(0, -6), size=(120, 34)),
                {"type": "Image", "color": "#0B1426D0", "cornerRadius": 10, "raycastTarget": False},
                {"type": "Text", "text": "", "fontSize": 22, "color": "#FFD23F"}]}],
        }]}],
    }


def dumps_ui(o, depth):
    """An object as the hand-kept UI files lay it out: its components one a line, children below."""
    pad = "  " * depth
    lines = [pad + "{", f'{pad}  "name": {json.dumps(o["name"])},']
    if "active" in o:
        lines.append(f'{pad}  "active": {json.dumps(o["active"])},')
    comps = [f"{pad}    " + json.dumps(c, ensure_ascii=False) for c in o.get("components", [])]
    lines.append(f'{pad}  "components": [\n' + ",\n".join(comps) + f"\n{pad}  ]" + ("," if o.get("children") else ""))
    if o.get("children"):
        kids = ",\n".join(dumps_ui(c, depth + 2) for c in o["children"])
        lines.append(f'{pad}  "children": [\n{kids}\n{pad}  ]')
    lines.append(pad + "}")
    return "\n".join(lines)


def splice_minimap(text, where):
    """GameplayUI's text with its "Minimap" child replaced (or put first, under every panel)."""
    decoder = json.JSONDecoder()
    root = text.find('"children"')
    if root < 0:
        sys.exit(f"{where}: the root object has no children")
    i = text.index("[", root) + 1
    spans, first = [], None
    while True:
        while text[i] in " \t\r\n,":
            i += 1
        if text[i] == "]":
            break
        obj, end = decoder.raw_decode(text, i)
        first = i if first is None else first
        spans.append((obj.get("name"), i, end))
        i = end
    body = dumps_ui(minimap(), 3).lstrip()
    mine = [s for s in spans if s[0] == "Minimap"]
    if len(mine) > 1:
        sys.exit(f"{where}: {len(mine)} \"Minimap\" children")
    if mine:
        _, start, end = mine[0]
        return text[:start] + body + text[end:]
    if first is None:
        sys.exit(f"{where}: the root object has no children")
    return text[:first] + body + ",\n      " + text[first:]


def hero_has_shield_bubble():
    """Whether the hero template holds a "ShieldBubble" child with an EffectTime to start."""
    try:
        hero = json.loads(HERO_PREFAB.read_text())["object"]
    except (OSError, KeyError, ValueError) as e:
        sys.exit(f"{HERO_PREFAB}: cannot read the hero template: {e}")
    for child in hero.get("children", []):
        if child.get("name") == "ShieldBubble":
            return any(c.get("type") == "EffectTime" for c in child.get("components", []))
    return False


def root_spans(text, where):
    """(name, start, end) of each root object in the scene's "objects" list, as text offsets."""
    decoder = json.JSONDecoder()
    start = text.find('"objects"')
    if start < 0:
        sys.exit(f"{where}: no \"objects\" list")
    i = text.index("[", start) + 1
    spans = []
    while True:
        while text[i] in " \t\r\n,":
            i += 1
        if text[i] == "]":
            return spans
        obj, end = decoder.raw_decode(text, i)
        spans.append((obj.get("name"), i, end))
        i = end


def splice(text, where, new_root):
    spans = [s for s in root_spans(text, where) if s[0] == "Controls"]
    if len(spans) != 1:
        sys.exit(f"{where}: expected one \"Controls\" root, found {len(spans)}")
    _, start, end = spans[0]
    line_start = text.rfind("\n", 0, start) + 1
    base = text[line_start:start]  # the root's own indentation
    # Indent like the file does: one space per level in files written by json.dump(indent=1),
    # two in the hand-kept ones.
    step = 1 if text.startswith('{\n "') else 2
    body = json.dumps(new_root, indent=step, ensure_ascii=False).replace("\n", "\n" + base)
    return text[:start] + body + text[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="only compare; exit 1 on a difference")
    parser.add_argument("scenes", nargs="*", metavar="SCENE",
                        help="gameplay and/or training (default: both)")
    args = parser.parse_args()
    for name in args.scenes:
        if name not in ("gameplay", "training"):
            parser.error(f"unknown scene {name!r}: gameplay or training")
    shield = hero_has_shield_bubble()
    stale = []
    for scene, joystick_top in (("gameplay", 0.7), ("training", 0.8)):
        if args.scenes and scene not in args.scenes:
            continue
        path = SCENES / f"{scene}.json"
        text = path.read_text()
        out = splice(text, path, controls(scene, joystick_top, shield))
        json.loads(out)  # never write a scene that does not read back
        if out != text:
            stale.append(path)
            if not args.check:
                path.write_text(out)
    if not args.scenes:
        text = GAMEPLAY_UI.read_text()
        out = splice_minimap(text, GAMEPLAY_UI)
        json.loads(out)
        if out != text:
            stale.append(GAMEPLAY_UI)
            if not args.check:
                GAMEPLAY_UI.write_text(out)
    if args.check and stale:
        print("out of date: " + ", ".join(str(p) for p in stale), file=sys.stderr)
        return 1
    for p in stale:
        print(f"wrote {p.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
