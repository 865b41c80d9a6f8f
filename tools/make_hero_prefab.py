#!/usr/bin/env python3
"""Makes the hero template assets/prefabs/Hero.json: the hero's root object (animator, rigid
body, capsule, locomotion behaviours, aim IK, power and weapon controllers), the jointed caped
model as its child with the weapons in its right hand and the kick's trigger on its right shin,
the box collider that marks the hero's end of the route line, the aim point the gangsters shoot
at, the points the powers and weapons fire from and the powers' visuals (templates made by
tools/make_effect_prefabs.py).

    tools/make_hero_prefab.py [--out FILE]   # reads assets/prefabs/HeroModelCaped.json, writes Hero.json

The model is copied in (not referenced) so that its cape can start hidden: the cape and its
collar go into one group, "HeroCape", under the chest joint, which the gameplay shows for the
caped character. Run it again after tools/make_character_models.py changes the model."""

import argparse
import copy
import json
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "assets"
CAPE_PARTS = ("CapeCollar", "Cape")

# The hero's body in metres: a capsule from the feet (the object's origin) to 1.8 m.
RADIUS = 0.3
HEIGHT = 1.8


def find(obj, name, path=()):
    """The object called `name` below `obj` (depth first) and the names leading to it."""
    for child in obj.get("children", []):
        here = path + (child["name"],)
        if child["name"] == name:
            return child, here
        found = find(child, name, here)
        if found[0] is not None:
            return found
    return None, ()


def model():
    source = json.loads((ASSETS / "prefabs" / "HeroModelCaped.json").read_text())["object"]
    m = copy.deepcopy(source)
    m["name"] = "Model"
    chest, chest_path = find(m, "Chest")
    if chest is None:
        raise SystemExit("HeroModelCaped.json has no Chest joint")
    parts = [c for c in chest.get("children", []) if c["name"] in CAPE_PARTS]
    if len(parts) != len(CAPE_PARTS):
        raise SystemExit("HeroModelCaped.json: the chest does not hold " + " and ".join(CAPE_PARTS))
    chest["children"] = [c for c in chest["children"] if c["name"] not in CAPE_PARTS]
    # The group sits at the chest's origin, so the parts keep their places.
    chest["children"].append({"name": "HeroCape", "active": False, "children": parts})
    return m, "/".join(("Hero", "Model") + chest_path)


# Where the powers and weapons fire from, in the hero's own frame (metres; +z ahead, +x right).
LIGHTNING_SPAWN = [0.35, 1.45, 0.7]    # in front of the throwing hand
SKY_STRIKE_POINT = [0, 0, 7]           # on the ground ahead: the strike lands there
MISSILE_SPAWN = [0.45, 1.95, 0.2]      # over the right shoulder
# The kick: newtons per metre between hero and vehicle, over one 0.02 s physics step. A car
# (1200 kg) touched 2 m away leaves at about 15 m/s; a bus (11000 kg) is shoved.
KICK_FORCE = 450000
# The kick's trigger in the knee joint's frame (metres; the shin runs down -y to the ankle at
# 0.36 m): the shin and the boot, a little wider than the leg.
KICK_BOX_CENTER = [0, -0.22, 0.03]
KICK_BOX_SIZE = [0.2, 0.52, 0.24]
RIFLE_SPEED = 90                       # m/s of bullets and missiles


def hand_items(m):
    """Puts the in-hand hammer and rifle, the hand point and the rifle's muzzle into the right
    hand of the model; returns the paths the controllers need."""
    hand, hand_path = find(m, "RightHand")
    if hand is None:
        raise SystemExit("HeroModelCaped.json has no RightHand joint")
    base = ("Hero", "Model") + hand_path
    hand.setdefault("children", []).extend([
        # Named as the weapons are: the controller shows the one whose name is selected.
        {"name": "Hammer", "prefab": "HammerInHand", "position": [0, -0.08, 0.02]},
        # Along the forearm: it hangs at rest and points ahead when the arm aims.
        {"name": "M4", "prefab": "RifleInHand", "position": [0, -0.06, 0.05], "rotation": [90, 0, 0], "active": False},
        {"name": "HandPoint", "position": [0, -0.1, 0.1]},
    ])
    return {
        "hammer": "/".join(base + ("Hammer",)),
        "rifle": "/".join(base + ("M4",)),
        "hand": "/".join(base + ("HandPoint",)),
    }


def kick_leg(m):
    """Puts the kick's trigger on the right shin of the model, so that it swings with the leg:
    standing, it stays inside the hero's capsule; at the top of the kick it reaches about 0.9 m
    ahead of him at hip height, into a car he stands against."""
    shin, _ = find(m, "RightLeg")
    if shin is None:
        raise SystemExit("HeroModelCaped.json has no RightLeg joint")
    shin.setdefault("children", []).append(
        # On "Ignore Raycast" (layer 2), like the hero's other triggers.
        {"name": "KickLeg", "layer": 2,
         "components": [{"type": "BoxCollider", "isTrigger": True, "center": KICK_BOX_CENTER, "size": KICK_BOX_SIZE},
                        {"type": "SuperKick", "ForceMultiplier": KICK_FORCE},
                        {"type": "AudioSource", "clip": "sfx_kick", "playOnAwake": False, "group": "Effects"}]})


def power_children():
    """The spawn points and the powers' visuals, children of the hero's root."""
    glow = lambda name, prefab: {"name": name, "prefab": prefab, "active": False}
    return [
        {"name": "LightningSpawn", "position": LIGHTNING_SPAWN},
        {"name": "SkyStrikePoint", "position": SKY_STRIKE_POINT},
        {"name": "MissileSpawn", "position": MISSILE_SPAWN, "children": [glow("MissileFlash", "MissileFlash")]},
        # The effect holders stay active (their timers run on them); the glows below them are
        # shown for a while on each accepted press.
        {"name": "ThrowEffect", "components": [
            {"type": "EffectTime", "StartTime": 0, "EndTime": 1.1, "LightingEffectPrefab": ["Hero/ThrowEffect/Glow"]}],
         "children": [glow("Glow", "ThrowLightningGlow")]},
        {"name": "SkyEffect", "components": [
            {"type": "EffectTime", "StartTime": 0, "EndTime": 0.6, "LightingEffectPrefab": ["Hero/SkyEffect/Glow"]}],
         "children": [glow("Glow", "SkyLightningGlow")]},
        # At the hand the laser's bolts leave from: the beam shows the way they go.
        {"name": "LaserBeam", "prefab": "LaserBeam", "active": False, "position": LIGHTNING_SPAWN},
        {"name": "WaveInwards", "prefab": "WaveInwards", "active": False},
        {"name": "WaveOutwards", "prefab": "WaveOutwards", "active": False},
        {"name": "WaveParticles", "prefab": "WaveParticles", "active": False},
        # Shown by the shield button for as long as the shared cooldown blocks the powers.
        {"name": "ShieldBubble", "components": [
            {"type": "EffectTime", "StartTime": 0, "EndTime": 3, "LightingEffectPrefab": ["Hero/ShieldBubble/Bubble"]}],
         "children": [glow("Bubble", "ShieldBubble")]},
    ]


def controllers(items, rifle_muzzle):
    return [
        {"type": "AllPowers",
         "AllSuperPowers": ["Hero/ThrowEffect", "Hero/SkyEffect", "Hero/LaserBeam"],
         "LightningEmptyPrefab": "LightningBolt", "LightningSpawnposition": "Hero/LightningSpawn",
         "SkyLightningStrikePrefab": "SkyLightningStrike", "SkyLightningStrikePosition": "Hero/SkyStrikePoint",
         "ElectricInwards": "Hero/WaveInwards", "Electricoutwards": "Hero/WaveOutwards",
         "waveparticles": "Hero/WaveParticles"},
        {"type": "Weapons",
         "AllWeapons": [items["hammer"], items["rifle"]], "SelectedWeapon": "Hammer",
         "Hammer": "ThrownHammer", "HammerTransformPosition": items["hand"], "IsHammerinHand": True,
         "Bullet": "RifleBullet", "MuzzleFlash": rifle_muzzle + "/MuzzleFlash", "BulletSpawnPoint": rifle_muzzle,
         "ClipSize": 30, "fireRate": 0.2, "speed": RIFLE_SPEED,
         "BMissle": "Missile", "Missleflash": "Hero/MissileSpawn/MissileFlash",
         "MissleSpawnPoint": "Hero/MissileSpawn", "MfireRate": 2.0},
        # Gets in and out of vehicles (the car buttons); the model hides while he drives.
        {"type": "VehicleDriver", "heroModel": "Hero/Model"},
    ]


def prefab():
    m, chest = model()
    _, head_path = find(m, "Head")
    _, spine_path = find(m, "Spine")
    joint = lambda p: "/".join(("Hero", "Model") + p)
    items = hand_items(m)
    kick_leg(m)
    # The muzzle is a child of the in-hand rifle instance, added to it here.
    rifle, _ = find(m, "M4")
    rifle["children"] = [{"name": "Muzzle", "position": [0, 0.02, 0.62],
                          "children": [{"name": "MuzzleFlash", "prefab": "MuzzleFlash", "active": False}]}]
    hero = {
        "name": "Hero",
        "tag": "Player",
        # On "Ignore Raycast": the screen-centre aim ray passes through the hero it starts behind.
        "layer": 2,
        "components": [
            {"type": "Animator", "controller": "Hero"},
            # The legs keep up with every physics step: the kick's trigger rides on the shin.
            {"type": "HumanoidPose", "model": "Hero/Model", "legsFollowPhysicsSteps": True},
            # Rotation stays with the behaviours: physics may move the hero but never tip him.
            {"type": "Rigidbody", "mass": 80, "drag": 0, "angularDrag": 0.05, "useGravity": True,
             "isKinematic": False, "constraints": 112},
            {"type": "CapsuleCollider", "radius": RADIUS, "height": HEIGHT, "direction": 1,
             "center": [0, HEIGHT / 2, 0],
             "material": {"dynamicFriction": 0.6, "staticFriction": 0.6, "bounciness": 0}},
            # Before the behaviours: their physics step reads the velocity it leaves.
            {"type": "HeroRootMotion"},
            {"type": "BasicBehaviour"},
            {"type": "MoveBehaviour"},
            {"type": "FlyBehaviour"},
            # Over the right shoulder, a little further back than the behaviour's defaults, so the
            # hero's head does not fill a third of the screen while aiming.
            {"type": "AimBehaviourBasic", "aimPivotOffset": [0.6, 1.3, 0], "aimCamOffset": [0, 0.3, -1.3]},
            {"type": "AimIK", "enabled": False, "head": joint(head_path), "spine": joint(spine_path)},
        ] + controllers(items, items["rifle"] + "/Muzzle"),
        "children": [
            # On "Ignore Raycast" (layer 2), so that the ground test and the camera's view checks,
            # which start inside the hero, never meet his own triggers. First of the children:
            # the route line ends at the hero's first box collider, depth first, and the kick's
            # box on the model's shin must not be it.
            {"name": "RouteEnd", "layer": 2, "position": [0, 0.9, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.3, 0.3, 0.3]}]},
            m,
            {"name": "AimPoint", "tag": "EnemyTarget", "position": [0, 1.3, 0]},
        ] + power_children(),
    }
    return {"object": hero}, chest + "/HeroCape"


def compact(obj, depth=1):
    """An object on a line of its own, each component on its own line, children indented."""
    pad = "  " * depth
    head = json.dumps({k: v for k, v in obj.items() if k not in ("components", "children")})[1:-1]
    text = pad + "{" + head
    if obj.get("components"):
        text += ', "components": [\n' + ",\n".join(pad + "    " + json.dumps(c) for c in obj["components"])
        text += "\n" + pad + "  ]"
    if obj.get("children"):
        text += ', "children": [\n' + ",\n".join(compact(c, depth + 2) for c in obj["children"])
        text += "\n" + pad + "  ]"
    return text + "}"


def main():
    parser = argparse.ArgumentParser(description="Makes the hero template.")
    parser.add_argument("--out", type=Path, default=ASSETS / "prefabs" / "Hero.json")
    out = parser.parse_args().out
    doc, cape = prefab()
    out.write_text('{"object":\n' + compact(doc["object"]) + "\n}\n")
    print(f"wrote {out} (the cape: {cape})")


if __name__ == "__main__":
    main()
