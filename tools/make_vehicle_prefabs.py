#!/usr/bin/env python3
"""Writes the traffic vehicles and what is left of them when the hero blows them up:
assets/prefabs/Vehicle_<Kind>.json (Car, Bus, Van, Helicopter), Wreck_<Kind>.json,
VehicleParts_Wheel.json, VehicleParts_Door.json, VehicleParts_Bonnet.json and Blast.json.

A vehicle's root is tagged "IaCar" and carries Traffic_Car, a kinematic rigid body (parked until a
kick, a traffic agent or a driver moves it), one box collider round the body, DrivableVehicle and,
on wheels, a WheelVehicle that the first driver switches on; its model hangs below, and a child
trigger volume reaching 6 m ahead of the bonnet is where its traffic agent (added by the city to
the vehicles that drive) sees its obstacles (on the Ignore Raycast layer so that aiming rays pass
through it). Vehicles and wrecks show the modelled vehicles of assets/models/vehicles; they face +Z
with their wheels on y = 0. The thrown parts are built-in shapes, 1 m across at scale 1 (the
cylinder is 2 m tall).

The upward throw on destruction is a force of 600 N over one 0.02 s physics step, 12 N·s in all,
so only light pieces really fly: a 2 kg wheel leaves at 6 m/s while the heavy wrecks barely lift.

    tools/make_vehicle_prefabs.py [--out assets/prefabs]
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_effect_prefabs  # noqa: E402  (the blast's particles, shared with the missile's)

# Colours of the thrown parts.
TYRE = [0.08, 0.08, 0.09]
CHROME = [0.62, 0.64, 0.66]
SOOT = [0.07, 0.065, 0.06]
CHAR = [0.18, 0.15, 0.13]


def shape(name, mesh, position, scale, color, rotation=None, shadows=True):
    o = {"name": name, "position": position, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": mesh},
                        {"type": "MeshRenderer", "color": color, "castShadows": shadows}]}
    if rotation:
        o["rotation"] = rotation
    return o


def box(name, position, scale, color, rotation=None):
    return shape(name, "Box", position, scale, color, rotation)


def wheel(name, position, diameter, width):
    return {"name": name, "position": position,
            "children": [shape("Tyre", "Cylinder", [0, 0, 0], [diameter, width / 2, diameter], TYRE, [0, 0, 90]),
                         shape("Hub", "Cylinder", [0, 0, 0], [diameter * 0.5, width / 2 + 0.01, diameter * 0.5],
                               CHROME, [0, 0, 90])]}


# ---- The four kinds: dimensions in metres ------------------------------------------------------

KINDS = {
    "Car": {"size": [1.9, 1.55, 4.2], "mass": 1200},
    "Bus": {"size": [2.5, 3.1, 10.5], "mass": 11000},
    "Van": {"size": [2.0, 2.3, 5.0], "mass": 2400},
    "Helicopter": {"size": [2.2, 3.0, 11.0], "mass": 2500},
}

# The modelled vehicles (assets/models/vehicles/<kind>.glb and <kind>_wreck.glb, from
# tools/make_vehicle_glb.py): each file's root node is named after the kind ("Car", "CarWreck")
# and holds the body and the moving parts, whose nodes the driving code turns.
MOVING = {"Car": ["WheelFL", "WheelFR", "WheelRL", "WheelRR"], "Bus": ["WheelFL", "WheelFR", "WheelRL", "WheelRR"],
          "Van": ["WheelFL", "WheelFR", "WheelRL", "WheelRR"], "Helicopter": ["Rotor", "TailRotor"]}


def model(kind, burnt):
    """The "Model" child: the model file's nodes are built on it when it wakes. The moving parts
    are listed as objects of their own, so that the driving fields can name them by path."""
    node = kind + ("Wreck" if burnt else "")
    return {"name": "Model",
            "components": [{"type": "ModelInstance", "model": "vehicles/" + kind.lower() + ("_wreck" if burnt else "")}],
            "children": [{"name": node, "children": [{"name": n} for n in MOVING[kind]]}]}


HELI_Z = -1.28  # metres: centre of the helicopter model's length
WRECK_FIELDS = {"Car": "DestroyedCar", "Bus": "DestroyedBus", "Helicopter": "DestroyedHeli", "Van": "DestroyedVan"}
PARTS = ["VehicleParts_Wheel", "VehicleParts_Door", "VehicleParts_Bonnet"]


def collider_of(size):
    w, h, l = size
    return {"type": "BoxCollider", "center": [0, h / 2 + 0.1, 0], "size": [w, h - 0.2, l]}


# How each kind drives (DrivableVehicle) and where its wheels are (WheelVehicle), metres, m/s and
# degrees. Wheels stand where the model draws them: (track, [(axle z, label)], diameter).
DRIVING = {
    "Car": {"seat": [-0.4, 0.3, -0.1], "exitOffset": 1.75, "topSpeed": 28, "reverseSpeed": 8, "acceleration": 6.5,
            "braking": 10, "maxSteer": 34, "steerAtTopSpeed": 7, "cameraDistance": 7.0, "cameraHeight": 2.1},
    "Van": {"seat": [-0.45, 0.45, 1.9], "exitOffset": 1.8, "topSpeed": 24, "reverseSpeed": 7, "acceleration": 5.0,
            "braking": 9, "maxSteer": 32, "steerAtTopSpeed": 7, "cameraDistance": 8.5, "cameraHeight": 2.8},
    "Bus": {"seat": [-0.7, 0.9, 4.4], "exitOffset": 2.1, "topSpeed": 18, "reverseSpeed": 5, "acceleration": 3.2,
            "braking": 7, "maxSteer": 38, "steerAtTopSpeed": 9, "cameraDistance": 14.0, "cameraHeight": 4.3},
    "Helicopter": {"flies": True, "seat": [-0.4, 0.9, 1.6], "exitOffset": 1.9, "topSpeed": 32, "yawRate": 70,
                   "response": 1.4, "maxAcceleration": 12, "cameraDistance": 15.0, "cameraHeight": 4.5},
}
WHEELS = {"Car": (1.9, [(1.35, "F"), (-1.35, "R")], 0.76), "Van": (2.0, [(1.7, "F"), (-1.6, "R")], 0.8),
          "Bus": (2.3, [(3.6, "F"), (-3.4, "R")], 1.0)}


def driving(kind):
    root = "Vehicle_" + kind
    d = {"type": "DrivableVehicle", "model": root + "/Model", **DRIVING[kind]}
    if kind == "Helicopter":
        d["rotors"] = [root + "/Model/Helicopter/Rotor"]
        d["tailRotors"] = [root + "/Model/Helicopter/TailRotor"]
        return [d]
    track, axles, diameter = WHEELS[kind]
    wheels = []
    for z, label in axles:
        for side, x in (("L", -track / 2), ("R", track / 2)):
            wheels.append({"position": [x, diameter / 2, z], "radius": diameter / 2, "steered": label == "F",
                           "powered": True, "visual": f"{root}/Model/{kind}/Wheel{label}{side}"})
    # Switched on by the first driver: until then the body is parked (kinematic) or moved by its route.
    return [d, {"type": "WheelVehicle", "enabled": False, "wheels": wheels, "suspensionRestLength": 0.25}]


def vehicle(kind):
    k = KINDS[kind]
    w, h, l = k["size"]
    car = {"type": "Traffic_Car", "VehicleType": kind, "BlastPrefab": "Blast",
           # Slot 0 is taken by the wreck of the vehicle's kind when it bursts.
           "BlastParts": ["Wreck_" + kind] + PARTS, "Carhealth": 50}
    for other, field in WRECK_FIELDS.items():
        car[field] = "Wreck_" + other
    # Its bottom stays 0.3 m over the wheels' plane, clear of the street slab and the kerbs, so
    # that it meets vehicles and people rather than the ground. The TrafficSensor on it hands its
    # contacts to the vehicle's traffic agent (contacts reach only the volume's own object).
    sensor = {"name": "TrafficSensor", "layer": 2,
              "components": [{"type": "TrafficSensor"},
                             {"type": "BoxCollider", "isTrigger": True,
                              "center": [0, (h + 0.3) / 2, l / 2 + 3.0], "size": [w + 0.4, h - 0.3, 6.0]}]}
    # A helicopter stands on its skids: its body reaches down to them. Its model runs from the
    # nose 4.1 m ahead of the origin to the tail 6.65 m behind it: the box is centred on that.
    collider = collider_of(k["size"]) if kind != "Helicopter" else {"type": "BoxCollider", "center": [0, h / 2, HELI_Z],
                                                                    "size": [w, h, l]}
    return {"name": "Vehicle_" + kind, "tag": "IaCar",
            "components": [car,
                           {"type": "Rigidbody", "mass": k["mass"], "isKinematic": True},
                           collider] + driving(kind),
            "children": [model(kind, False), sensor]}


def wreck(kind):
    k = KINDS[kind]
    # The wreck model sags on its burnt rims and glows where it burns; the good wheels are thrown
    # off as parts. Its box is the vehicle's (the same size), moved down to stand where the model
    # stands, on y = 0: the vehicle's own box clears the ground for its wheels, and a wreck resting
    # on that would be drawn 0.2 m into the street.
    collider = collider_of(k["size"])
    collider["center"][1] = collider["size"][1] / 2
    if kind == "Helicopter":
        collider["center"][2] = HELI_Z
    return {"name": "Wreck_" + kind,
            "components": [{"type": "Rigidbody", "mass": k["mass"] * 0.8, "angularDrag": 0.5}, collider],
            "children": [model(kind, True)]}


def part(name, mass, collider, model):
    return {"name": name,
            "components": [{"type": "Rigidbody", "mass": mass, "angularDrag": 0.3}, collider],
            "children": model}


def parts():
    # Each spawns at the vehicle's origin; they start beside or above the tallest wreck (3.1 m) so
    # that nothing overlaps it.
    # The wheel stands clear of the widest wreck (the bus's, 1.25 m to its side).
    wheel_part = part("VehicleParts_Wheel", 2.0, {"type": "SphereCollider", "center": [1.7, 0.5, 1.2], "radius": 0.38},
                      [{"name": "Spin", "position": [1.7, 0.5, 1.2],
                        "children": wheel("Wheel", [0, 0, 0], 0.76, 0.28)["children"]}])
    door = part("VehicleParts_Door", 3.0, {"type": "BoxCollider", "center": [-1.4, 1.0, 0], "size": [0.08, 0.9, 1.1]},
                [box("Panel", [-1.4, 1.0, 0], [0.06, 0.9, 1.1], CHAR, [0, 0, 12]),
                 box("Window", [-1.42, 1.35, 0], [0.06, 0.35, 0.8], SOOT, [0, 0, 12])])
    bonnet = part("VehicleParts_Bonnet", 2.5, {"type": "BoxCollider", "center": [0, 3.3, 1.9], "size": [1.5, 0.06, 1.1]},
                  [box("Panel", [0, 3.3, 1.9], [1.5, 0.05, 1.1], CHAR, [-25, 10, 0]),
                   box("Soot", [0, 3.33, 1.9], [0.9, 0.02, 0.6], SOOT, [-25, 10, 0])])
    return {"VehicleParts_Wheel": wheel_part, "VehicleParts_Door": door, "VehicleParts_Bonnet": bonnet}


def blast():
    # Layers of glowing spheres (added light: the nested ones brighten the middle) that vanish from
    # the outside in, see-through smoke; then the particles of make_effect_prefabs.blast_particles
    # (fireball, smoke, debris, sparks, a ring over the ground) and the explosion's sound. The root
    # goes with the last of them at 2.5 s.
    def ball(name, y, size, color, life, alpha, material="FxAdditive"):
        o = shape(name, "Sphere", [0, y, 0], [size, size, size], color + [alpha], shadows=False)
        o["components"][1]["materials"] = [material]
        o["components"].append({"type": "DelayDestroyed", "Delay": life})
        return o
    # Faint: the spheres only warm the heart of the fireball, which the particles make.
    children = [ball("Flash", 1.2, 6.5, [1.0, 0.98, 0.85], 0.08, 0.45),
                ball("Outer", 1.4, 5.0, [1.0, 0.45, 0.08], 0.45, 0.08),
                ball("Middle", 1.5, 3.6, [1.0, 0.55, 0.12], 0.7, 0.12),
                ball("Core", 1.4, 2.2, [1.0, 0.75, 0.35], 0.9, 0.2)]
    for i, (x, z, s) in enumerate([(1.2, 0.4, 2.6), (-1.0, -0.6, 2.2), (0.2, -1.3, 2.0), (-0.4, 1.2, 2.4)]):
        children.append(ball("Fire%d" % i, 0.9 + 0.2 * i, s, [0.98, 0.3 + 0.08 * i, 0.05], 0.55 + 0.1 * i, 0.15))
    for i, (x, z, s) in enumerate([(0.6, 0.3, 3.0), (-0.8, 0.1, 3.4), (0.1, -0.7, 2.8)]):
        smoke = shape("Smoke%d" % i, "Sphere", [x, 3.0 + 0.9 * i, z], [s, s * 0.8, s], [0.2, 0.19, 0.18, 0.3],
                      shadows=False)
        smoke["components"][1]["materials"] = ["FxAlpha"]
        smoke["components"].append({"type": "DelayDestroyed", "Delay": 1.6 + 0.3 * i})
        children.append(smoke)
    for child, (x, z) in zip(children[4:8], [(1.2, 0.4), (-1.0, -0.6), (0.2, -1.3), (-0.4, 1.2)]):
        child["position"][0], child["position"][2] = x, z
    children += make_effect_prefabs.blast_particles(scale=1.0, seed=40, smoke_life=(1.1, 1.7))
    return {"name": "Blast",
            "components": [{"type": "DelayDestroyed", "Delay": 2.5},
                           {"type": "AudioSource", "clip": "sfx_explosion", "volume": 1.0, "loop": False,
                            "playOnAwake": True}],
            "children": children}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs"))
    args = parser.parse_args()
    files = {"Blast": blast()}
    for kind in KINDS:
        files["Vehicle_" + kind] = vehicle(kind)
        files["Wreck_" + kind] = wreck(kind)
    files.update(parts())
    for name, obj in files.items():
        with open(os.path.join(args.out, name + ".json"), "w") as f:
            json.dump({"object": obj}, f, indent=1)
            f.write("\n")
        print("wrote", name + ".json")


if __name__ == "__main__":
    main()
