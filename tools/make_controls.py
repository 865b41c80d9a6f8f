#!/usr/bin/env python3
"""Writes the hero's on-screen controls: the "Controls" root of the gameplay and training scenes,
and the minimap of the gameplay screen (the "Minimap" child of assets/prefabs/GameplayUI.json).

    python3 tools/make_controls.py            # rewrite both scenes' Controls root and the minimap
    python3 tools/make_controls.py --check    # exit 1 if a scene's Controls differ from this script

Only the "Controls" root object of each scene is replaced; every other root keeps its text byte
for byte, so others can edit the rest of the scene file.

Layout, in reference pixels of a canvas of 1100 x 720 (so that on every phone, 16:9 and wider,
the buttons are a fixed share of the screen's height and keep their size under the thumbs; only
a tablet narrower than 1100:720, 4:3 or 3:2, scales them by its width, so that they leave its
middle, where the hero stands, free), measured from the bottom-right corner of the safe area (clear of notches, rounded corners
and the gesture bar; UiLayout's safeRect), for the right thumb of a phone held in landscape:
  - at the thumb's rest: JUMP in the corner, SPRINT beside it, FLY above it;
  - the main attack (KICK, the largest) over SPRINT, the other powers in an arc around it;
  - the weapons in a row over the arc (AIM at the edge, then RIFLE, MISSILE, HAMMER, SWAP);
  - the car buttons between FLY and AIM, each shown only when it does something (DrivingControls).
The movement joystick has the left 45 % of the screen below the minimap's corner (the top-left
square of 0.30 x the screen height inside the safe area is kept free for it); the camera pad the
rest. The pause button (top right, under the banner's 84 px) and the mission timer (top centre)
of GameplayUI stay clear; tests/hero/PowerButtonDisplayTest.cpp checks it all at 1280 x 720,
2340 x 1080 and 2048 x 1536.

Every button is round. The cooldown is a sweep over it with the seconds on a badge at its
top-left rim, clear of the name; the key that presses it on a keyboard is on a badge at its
top-right rim, shown only while a keyboard is in use.

Each button's keys come from the named-button table in src/platform/input/Controls.cpp: the
button's ButtonShortcut names it, and its PowerButtonDisplay prints the key on the badge.
"""

import argparse
import json
import math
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

MAIN_ATTACK = "#C77DFFF0"  # the kick: the main attack, brighter than the other powers
SECONDS_BADGE = "#02050CE6"


def rect(anchor_min, anchor_max, pivot=(0.5, 0.5), offset=(0, 0), size=(0, 0)):
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "offset": list(offset), "size": list(size)}


def stretch(size=(0, 0), offset=(0, 0)):
    return rect((0, 0), (1, 1), offset=offset, size=size)


def call(target, type_, op):
    return {"target": target, "type": type_, "op": op}


def rim(radius, degrees):
    """Where a badge sits on a round button's rim: its centre from the button's, at `degrees`
    (0 right, 90 up)."""
    a = math.radians(degrees)
    return (round(radius * math.cos(a), 1), round(radius * math.sin(a), 1))


class Btn:
    """One round hero button: where it sits, how it looks, what it calls and what it shows.
    `x`, `y` are its centre from the safe area's bottom-right corner (reference pixels, +y up)."""

    def __init__(self, name, label, shortcut, x, y, size, colour, font=None, shows="Key", power=None,
                 on_down=(), on_up=(), on_click=(), hideable=False):
        self.name, self.label, self.shortcut = name, label, shortcut
        self.x, self.y, self.size, self.colour = x, y, size, colour
        self.font = font or 17
        self.shows, self.power = shows, power
        self.on_down, self.on_up, self.on_click = list(on_down), list(on_up), list(on_click)
        # A car button hides without deactivating its object (DrivingControls): its parts sit
        # under "Look", and it starts hidden.
        self.hideable = hideable

    def build(self, path):
        s = self.size
        radius = s / 2
        ring = 10 if s >= 120 else 7  # px of coloured ring around the face
        hidden = {"enabled": False} if self.hideable else {}
        button = {"type": "Button", "focusable": False, **hidden}
        for key, calls in (("onDown", self.on_down), ("onUp", self.on_up), ("onClick", self.on_click)):
            if calls:
                button[key] = calls
        has_sweep = self.shows in ("Power", "Laser", "Rifle", "Missile")
        has_status = self.shows in ("Laser", "Hammer", "Rifle", "Missile")
        parts = f"{path}/Look" if self.hideable else path
        rect_ = rect((1, 0), (1, 0), offset=(self.x, self.y), size=(s, s))
        rect_["safeArea"] = True
        components = [
            rect_,
            {"type": "Image", "color": self.colour, "cornerRadius": radius, **hidden},
            button,
            {"type": "ButtonShortcut", "inputButton": self.shortcut},
        ]
        if self.power:
            components.append({"type": "Allbuttons", "usePower": True, "SelectYourPower": self.power})
        components.append({
            "type": "PowerButtonDisplay", "shows": self.shows,
            "label": f"{parts}/Label", "keyHint": f"{parts}/KeyBadge/Key",
            **({"overlay": f"{parts}/Overlay", "seconds": f"{parts}/SecondsBadge/Seconds"} if has_sweep else {}),
            **({"status": f"{parts}/Status"} if has_status else {}),
        })
        face = s - 2 * ring
        children = [
            {"name": "Face", "components": [
                stretch(size=(-2 * ring, -2 * ring)),
                {"type": "Image", "color": FACE, "cornerRadius": face / 2, "raycastTarget": False}]},
        ]
        if has_sweep:
            # Hidden until a cooldown runs; PowerButtonDisplay sets the share of the turn it
            # covers. It darkens the ring too, so that the part still cooling plainly reads so.
            children.append({"name": "Overlay", "active": False, "components": [
                stretch(),
                {"type": "Image", "color": OVERLAY, "cornerRadius": radius, "raycastTarget": False,
                 "radialFill": 1.0}]})
        # The name's rect is the block its lines take, so that the badges can be placed clear of it.
        lines = self.label.count("\n") + 1
        label_h = lines * self.font + 2
        label_y = 5 if has_status else 0
        children.append({"name": "Label", "components": [
            rect((0.5, 0.5), (0.5, 0.5), offset=(0, label_y), size=(round(face * 0.84), label_h)),
            {"type": "Text", "text": self.label, "fontSize": self.font, "color": "#FFFFFF"}]})
        if has_status:
            children.append({"name": "Status", "components": [
                rect((0.5, 0.5), (0.5, 0.5), offset=(0, label_y - label_h / 2 - 9), size=(round(face * 0.84), 14)),
                {"type": "Text", "text": "", "fontSize": 12, "color": STATUS_TEXT}]})
        if has_sweep:
            # The seconds left, on a dark badge at the top-left of the rim, opposite the key.
            children.append({"name": "SecondsBadge", "active": False, "components": [
                rect((0.5, 0.5), (0.5, 0.5), offset=rim(radius - 1, 135), size=(26, 26)),
                {"type": "Image", "color": SECONDS_BADGE, "cornerRadius": 13.0, "raycastTarget": False}],
                "children": [{"name": "Seconds", "components": [
                    stretch(),
                    {"type": "Text", "text": "", "fontSize": 17, "color": SECONDS_TEXT}]}]})
        # The key badge sits on the top-right of the rim; its width follows the key's name.
        children.append({"name": "KeyBadge", "active": False, "components": [
            rect((0.5, 0.5), (0.5, 0.5), offset=rim(radius - 1, 45), size=(24, 24)),
            {"type": "Image", "color": BADGE, "cornerRadius": 7.0, "raycastTarget": False}],
            "children": [{"name": "Key", "components": [
                stretch(),
                {"type": "Text", "text": "", "fontSize": 14, "color": BADGE_TEXT}]}]})
        if self.hideable:
            children = [{"name": "Look", "active": False, "components": [stretch()], "children": children}]
        return {"name": self.name, "components": components, "children": children}


HERO = "Hero"

# Centres from the safe area's bottom-right corner, reference pixels (see the layout above).
JUMP_AT, JUMP_SIZE = (-84, 84), 128
SPRINT_AT, MOVE_SIZE = (-232, 60), 100
FLY_AT = (-74, 236)
ATTACK_AT, ATTACK_SIZE = (-262, 200), 140
ARC_RADIUS = 160  # px from the attack's centre to each power's
ARC_ANGLES = [60, 93, 126, 159, 192]  # degrees, 0 right, 90 up: from the thumb's side outwards
POWER_SIZE = 80
CAR_AT, CAR_SIZE = (-72, 350), 84
WEAPON_ROW_Y, WEAPON_SIZE = 452, 80


def arc(i):
    a = math.radians(ARC_ANGLES[i])
    return (round(ATTACK_AT[0] + ARC_RADIUS * math.cos(a), 1), round(ATTACK_AT[1] + ARC_RADIUS * math.sin(a), 1))


def movement_buttons():
    return {
        "SprintBtn": Btn("SprintBtn", "SPRINT", "Sprint", *SPRINT_AT, MOVE_SIZE, MOVE_COLOURS["Sprint"], font=18,
                         on_down=[call(HERO, "BasicBehaviour", "StartSprint")],
                         on_up=[call(HERO, "BasicBehaviour", "StopSprint")]),
        "FlyBtn": Btn("FlyBtn", "FLY", "Fly", *FLY_AT, MOVE_SIZE, MOVE_COLOURS["Fly"], font=22,
                      on_down=[call(HERO, "FlyBehaviour", "FlyNow")]),
        "AimBtn": Btn("AimBtn", "AIM", "Aim", -72, WEAPON_ROW_Y, WEAPON_SIZE, MOVE_COLOURS["Aim"], font=19,
                      on_down=[call(HERO, "AimBehaviourBasic", "AimOn")],
                      on_up=[call(HERO, "AimBehaviourBasic", "AimOff")]),
        "JumpBtn": Btn("JumpBtn", "JUMP", "Jump", *JUMP_AT, JUMP_SIZE, MOVE_COLOURS["Jump"], font=26,
                       on_down=[call(HERO, "MoveBehaviour", "JumpButton")]),
    }


def power_buttons(shield_bubble):
    shield_click = [call(f"{HERO}/ShieldBubble", "EffectTime", "StartEffect")] if shield_bubble else []
    P = POWER_SIZE
    return {
        "KickBtn": Btn("KickBtn", "KICK", "Kick", *ATTACK_AT, ATTACK_SIZE, MAIN_ATTACK, font=26, shows="Power",
                       power="Kick"),
        "BoltBtn": Btn("BoltBtn", "BOLT", "ThrowLightning", *arc(0), P, POWER, font=16, shows="Power",
                       power="ThrowLightning"),
        "SkyStrikeBtn": Btn("SkyStrikeBtn", "SKY\nSTRIKE", "LightningFromSky", *arc(1), P, POWER, font=12,
                            shows="Power", power="LightningFromSky"),
        "WaveBtn": Btn("WaveBtn", "WAVE", "LightningWave", *arc(2), P, POWER, font=16, shows="Power",
                       power="LightningWave"),
        "LaserBtn": Btn("LaserBtn", "LASER", "LaserBeam", *arc(3), P, POWER, font=15, shows="Laser",
                        power="LaserBeam",
                        on_down=[call(HERO, "AllPowers", "LaserON")], on_up=[call(HERO, "AllPowers", "LaserOff")]),
        "ShieldBtn": Btn("ShieldBtn", "SHIELD", "Shield", *arc(4), P, POWER, font=14, shows="Power",
                         power="Shield", on_click=shield_click),
        # Getting in and out is bound beside the power path, which still runs its cooldown. Both
        # sit in one place: ENTER CAR shows only on foot by a vehicle, EXIT CAR only at the wheel.
        "EnterCarBtn": Btn("EnterCarBtn", "ENTER\nCAR", "EnterCar", *CAR_AT, CAR_SIZE, CAR, font=13, shows="Power",
                           power="EnterCar", on_click=[call(HERO, "VehicleDriver", "EnterCar")], hideable=True),
        "ExitCarBtn": Btn("ExitCarBtn", "EXIT\nCAR", "ExitCar", *CAR_AT, CAR_SIZE, CAR, font=13, shows="Power",
                          power="ExitCar", on_click=[call(HERO, "VehicleDriver", "ExitCar")], hideable=True),
    }


def weapon_buttons():
    # A row over the arc, below the pause button; RIFLE beside AIM, which it needs.
    W, y = WEAPON_SIZE, WEAPON_ROW_Y
    return {
        "RifleBtn": Btn("RifleBtn", "RIFLE", "Rifle", -172, y, W, WEAPON, shows="Rifle", font=15,
                        on_down=[call(HERO, "Weapons", "ShootPressDown"), call(HERO, "AimBehaviourBasic", "ShootDown")],
                        on_up=[call(HERO, "Weapons", "ShootPressup"), call(HERO, "AimBehaviourBasic", "ShootUp")]),
        "MissileBtn": Btn("MissileBtn", "MISSILE", "Missile", -264, y, W, WEAPON, shows="Missile", font=13,
                          on_click=[call(HERO, "Weapons", "ShootMissile")]),
        "HammerBtn": Btn("HammerBtn", "HAMMER", "Hammer", -356, y, W, WEAPON, shows="Hammer", font=12,
                         on_click=[call(HERO, "Weapons", "HammerThrowandReturn")]),
        "SwapBtn": Btn("SwapBtn", "SWAP", "ChangeWeapon", -442, y - 12, 68, WEAPON, font=14, shows="Power",
                       power="ChangeWeapon"),
    }


# Shown only at the wheel, where JUMP and SPRINT were (hidden there), on the same keys.
VEHICLE = "#FF7043E8"


def vehicle_buttons():
    def hold(name, label, shortcut, at, size, on, off, font):
        return Btn(name, label, shortcut, *at, size, VEHICLE, font=font,
                   on_down=[call(HERO, "VehicleDriver", on)], on_up=[call(HERO, "VehicleDriver", off)])
    return [hold("BrakeBtn", "BRAKE", "Jump", JUMP_AT, JUMP_SIZE, "HoldBrake", "ReleaseBrake", 24),
            hold("UpBtn", "UP", "Jump", JUMP_AT, JUMP_SIZE, "HoldClimb", "ReleaseClimb", 26),
            hold("DownBtn", "DOWN", "Sprint", SPRINT_AT, MOVE_SIZE, "HoldDive", "ReleaseDive", 19)]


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
    joystick = rect((0, 0), (0.45, joystick_top))
    joystick["safeArea"] = True
    children = [
        {"name": "CameraPad", "components": [rect((0.45, 0), (1, 1)), {"type": "TouchPad", "color": [1, 1, 1, 0.0]}]},
        {"name": "Joystick", "components": [
            joystick,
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
    # drive and look, and EXIT CAR shows.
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
            {"type": "Canvas", "referenceWidth": 1100, "referenceHeight": 720, "sortOrder": 0,
             "gamepadNavigation": False},
            stretch(),
            {"type": "TouchRouter"},
            {"type": "DrivingControls", "onFoot": on_foot, "inCar": [f"{p}/BrakeBtn"],
             "inAir": [f"{p}/UpBtn", f"{p}/DownBtn"],
             **({"enterCar": f"{p}/Powers/EnterCarBtn", "exitCar": f"{p}/Powers/ExitCarBtn"}
                if scene == "gameplay" else {})},
        ],
        "children": children,
    }


# ---- The minimap (GameplayUI's "Minimap" child) ---------------------------------------------------
GAMEPLAY_UI = ROOT / "assets" / "prefabs" / "GameplayUI.json"
# The top-left corner: a square of 0.30 x the screen's height at the top left of the safe area
# (UiLayout's safeRect). Its anchors are shares of the safe area, which is the screen's height less
# the least margin (24 px at 1080 px high) above and below.
MAP_SIDE = 0.30
SAFE_HEIGHT = 1 - 2 * 24 / 1080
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
                dict(rect((0, round(1 - MAP_SIDE / SAFE_HEIGHT, 4)), (0, 1), pivot=(0, 1)), safeArea=True, aspect=1),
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
    # The joystick's area ends below the minimap's corner (0.30 of the height under the safe top).
    for scene, joystick_top in (("gameplay", 0.66), ("training", 0.66)):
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
