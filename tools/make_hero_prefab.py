#!/usr/bin/env python3
"""Makes the hero template assets/prefabs/Hero.json: the hero's root object (animator, clip
player, aura, rigid body, capsule, locomotion behaviours, aim IK, power and weapon controllers),
the skinned caped model (assets/models/hero_caped.glb) as its child with the weapons in its right
hand and the kick's trigger on its right shin, the box collider that marks the hero's end of the
route line, the aim point the gangsters shoot at, the points the powers and weapons fire from and
the powers' visuals (templates made by tools/make_effect_prefabs.py).

    tools/make_hero_prefab.py [--out FILE]   # writes Hero.json

The model's joints exist only once its ModelInstance has built them, so what rides on a bone is
a child of the model object listed in the instance's "attach" with the bone's name; it is moved
under the bone with its local place kept (given here in the bone's frame). The cape is the part
of the mesh drawn with the "Cape" material: it is drawn by the group "HeroCape" (a child of the
model object, hidden at first), which the gameplay shows for the caped character."""

import argparse
import json
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "assets"
MODEL = "hero_caped"

# The hero's body in metres: a capsule from the feet (the object's origin) to 1.8 m.
RADIUS = 0.3
HEIGHT = 1.8

# Every material of the model (the body's atlas and the cape): the model draws them all with the
# aura shader, and the aura's settings are the caped figure's of the menu.
AURA_MATERIALS = ["Body", "Cape"]
AURA = {"_editMode": True, "_noiseTexture": "aura_noise",
        "_AuraColor": [0.35, 0.75, 1.0, 1.0], "_RimColor": [0.45, 0.8, 1.0, 1.0],
        "_auraWidth": 0.3, "_AuraZ": -0.05, "_noiseScale": 0.01, "_speedX": 3.0, "_speedY": 3.0,
        "_noiseOpacity": 8.0, "_brightness": 1.2, "_rimEdge": 0.55, "_rimPower": 1.5}

# Where the powers and weapons fire from, in the hero's own frame (metres; +z ahead, +x right).
LIGHTNING_SPAWN = [0.35, 1.45, 0.7]    # in front of the throwing hand
SKY_STRIKE_POINT = [0, 0, 7]           # on the ground ahead: the strike lands there
MISSILE_SPAWN = [0.45, 1.95, 0.2]      # over the right shoulder
# The kick: newtons per metre between hero and vehicle, over one 0.02 s physics step. A car
# (1200 kg) touched 2 m away leaves at about 15 m/s; a bus (11000 kg) is shoved.
KICK_FORCE = 450000
# The model's limb bones run along their +y from the joint, with +z to the back of the limb at
# rest: the shin from the knee down to the ankle (0.36 m), the hand from the wrist to the
# fingers. The kick's trigger in the knee's frame: the shin and the boot, a little wider than
# the leg.
KICK_BOX_CENTER = [0, 0.22, -0.03]
KICK_BOX_SIZE = [0.2, 0.52, 0.24]
RIFLE_SPEED = 90                       # m/s of bullets and missiles

HAND_BONE = "RightHand"
SHIN_BONE = "RightLeg"


def hand_items():
    """The in-hand hammer and rifle, the hand point and the rifle's muzzle, riding on the right
    hand: objects of the model object, the bone of each."""
    return [
        # Named as the weapons are: the controller shows the one whose name is selected. The
        # hand's frame is turned half a turn about x from the body's: upright in the fist.
        ({"name": "Hammer", "prefab": "HammerInHand", "position": [0, 0.08, -0.02], "rotation": [180, 0, 0]}, HAND_BONE),
        # Along the forearm: it hangs at rest and points ahead when the arm aims.
        ({"name": "M4", "prefab": "RifleInHand", "position": [0, 0.06, -0.05], "rotation": [-90, 0, 0], "active": False,
          "children": [{"name": "Muzzle", "position": [0, 0.02, 0.62],
                        "children": [{"name": "MuzzleFlash", "prefab": "MuzzleFlash", "active": False}]}]}, HAND_BONE),
        ({"name": "HandPoint", "position": [0, 0.1, -0.1]}, HAND_BONE),
    ]


def kick_leg():
    """The kick's trigger on the right shin, so that it swings with the leg: standing, it stays
    inside the hero's capsule; at the top of the kick it reaches ahead of him at hip height,
    into a car he stands against."""
    # On "Ignore Raycast" (layer 2), like the hero's other triggers.
    return ({"name": "KickLeg", "layer": 2,
             "components": [{"type": "BoxCollider", "isTrigger": True, "center": KICK_BOX_CENTER, "size": KICK_BOX_SIZE},
                            {"type": "SuperKick", "ForceMultiplier": KICK_FORCE},
                            {"type": "AudioSource", "clip": "sfx_kick", "playOnAwake": False, "group": "Effects"}]},
            SHIN_BONE)


def model():
    """The model object: the skinned model, what rides on its bones and the cape's group."""
    riders = hand_items() + [kick_leg()]
    children = [{"name": "HeroCape", "active": False}] + [obj for obj, _ in riders]
    path = lambda name: "Hero/Model/" + name
    instance = {"type": "ModelInstance", "model": MODEL, "shader": "aura",
                "attach": [path(obj["name"]) for obj, _ in riders], "attachBones": [bone for _, bone in riders],
                "parts": [path("HeroCape")], "partMaterials": ["Cape"]}
    return {"name": "Model", "components": [instance], "children": children}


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
    m = model()
    items = {"hammer": "Hero/Model/Hammer", "rifle": "Hero/Model/M4", "hand": "Hero/Model/HandPoint"}
    hero = {
        "name": "Hero",
        "tag": "Player",
        # On "Ignore Raycast": the screen-centre aim ray passes through the hero it starts behind.
        "layer": 2,
        "components": [
            {"type": "Animator", "controller": "Hero"},
            # The legs keep up with every physics step: the kick's trigger rides on the shin.
            # The standing jump's rise is the Jump clip's: taken out of the pose, it lifts his body.
            {"type": "ClipPose", "legsFollowPhysicsSteps": True, "riseClips": ["Jump"]},
            dict({"type": "AuraControl", "_auraMat": [MODEL + ":" + m for m in AURA_MATERIALS]}, **AURA),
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
            {"type": "AimIK", "enabled": False, "headBone": "Head", "spineBone": "Spine1"},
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
    return {"object": hero}, "Hero/Model/HeroCape"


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
