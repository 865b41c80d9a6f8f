#!/usr/bin/env python3
"""Writes the traffic vehicles and what is left of them when the hero blows them up:
assets/prefabs/Vehicle_<Kind>.json (Car, Bus, Van, Helicopter), Wreck_<Kind>.json,
VehicleParts_Wheel.json, VehicleParts_Door.json, VehicleParts_Bonnet.json and Blast.json.

A vehicle's root is tagged "IaCar" and carries Traffic_Car, a kinematic rigid body (parked until a
kick, a traffic agent or a driver moves it), one box collider round the body, DrivableVehicle and,
on wheels, a WheelVehicle that the first driver switches on; its model hangs below, and a child
trigger volume reaching 6 m ahead of the bonnet is where its traffic agent (added by the city to
the vehicles that drive) sees its obstacles (on the Ignore Raycast layer so that aiming rays pass
through it). Vehicles face +Z with
their wheels on y = 0; built-in shapes are 1 m across at scale 1 (the cylinder is 2 m tall).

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

TYRE = [0.08, 0.08, 0.09]
GLASS = [0.16, 0.22, 0.3]
LAMP = [1.0, 0.95, 0.75]
TAIL = [0.75, 0.08, 0.06]
CHROME = [0.62, 0.64, 0.66]
SOOT = [0.07, 0.065, 0.06]
CHAR = [0.18, 0.15, 0.13]
RUST = [0.36, 0.2, 0.11]
EMBER = [0.95, 0.38, 0.08]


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


def wheels(track, axles, diameter, width):
    out = []
    for z, label in axles:
        out.append(wheel("Wheel" + label + "L", [-track / 2, diameter / 2, z], diameter, width))
        out.append(wheel("Wheel" + label + "R", [track / 2, diameter / 2, z], diameter, width))
    return out


# ---- The four kinds: dimensions in metres ------------------------------------------------------

KINDS = {
    "Car": {"paint": [0.8, 0.14, 0.12], "size": [1.9, 1.55, 4.2], "mass": 1200},
    "Bus": {"paint": [0.93, 0.68, 0.1], "size": [2.5, 3.1, 10.5], "mass": 11000},
    "Van": {"paint": [0.86, 0.87, 0.88], "size": [2.0, 2.3, 5.0], "mass": 2400},
    "Helicopter": {"paint": [0.12, 0.3, 0.55], "size": [2.2, 3.0, 11.0], "mass": 2500},
}


def car_model(paint, burnt):
    body = paint if not burnt else CHAR
    glass = GLASS if not burnt else SOOT
    parts = [box("Body", [0, 0.7, 0], [1.9, 0.6, 4.2], body),
             box("Cabin", [0, 1.25, -0.2], [1.7, 0.55, 2.1], glass),
             box("Roof", [0, 1.54, -0.25], [1.72, 0.05, 1.8], body)]
    if burnt:
        parts += [box("Scorch", [0, 1.01, 1.3], [1.5, 0.03, 1.2], SOOT, [0, 8, 0]),
                  box("Rust", [-0.96, 0.62, -0.9], [0.02, 0.4, 1.6], RUST)]
    else:
        parts += [box("LampL", [-0.6, 0.75, 2.11], [0.4, 0.16, 0.04], LAMP),
                  box("LampR", [0.6, 0.75, 2.11], [0.4, 0.16, 0.04], LAMP),
                  box("TailL", [-0.65, 0.8, -2.11], [0.35, 0.14, 0.04], TAIL),
                  box("TailR", [0.65, 0.8, -2.11], [0.35, 0.14, 0.04], TAIL),
                  box("Bumper", [0, 0.42, 2.12], [1.9, 0.14, 0.08], CHROME)]
        parts += wheels(1.9, [(1.35, "F"), (-1.35, "R")], 0.76, 0.28)
    return parts


def bus_model(paint, burnt):
    body = paint if not burnt else CHAR
    glass = GLASS if not burnt else SOOT
    parts = [box("Body", [0, 1.75, 0], [2.5, 2.5, 10.5], body),
             box("Windows", [0, 2.3, -0.3], [2.52, 0.9, 8.8], glass),
             box("Windscreen", [0, 2.0, 5.26], [2.3, 1.5, 0.03], glass),
             box("Skirt", [0, 0.62, 0], [2.46, 0.25, 10.3], [0.2, 0.2, 0.22] if not burnt else SOOT)]
    if burnt:
        parts += [box("Hole", [0, 3.0, 1.5], [1.6, 0.02, 3.0], SOOT),
                  box("Rust", [1.26, 1.2, -2.5], [0.02, 0.9, 3.5], RUST)]
    else:
        parts += [box("Stripe", [0, 1.45, 0], [2.52, 0.18, 10.52], [0.85, 0.2, 0.12]),
                  box("LampL", [-0.9, 0.95, 5.26], [0.35, 0.2, 0.04], LAMP),
                  box("LampR", [0.9, 0.95, 5.26], [0.35, 0.2, 0.04], LAMP),
                  box("Sign", [0, 2.85, 5.27], [1.4, 0.25, 0.03], [0.95, 0.55, 0.05])]
        parts += wheels(2.3, [(3.6, "F"), (-3.4, "R")], 1.0, 0.35)
    return parts


def van_model(paint, burnt):
    body = paint if not burnt else CHAR
    glass = GLASS if not burnt else SOOT
    parts = [box("Cargo", [0, 1.35, -0.55], [2.0, 1.9, 3.9], body),
             box("Cab", [0, 1.0, 1.95], [2.0, 1.2, 1.1], body),
             box("Windscreen", [0, 1.7, 1.75], [1.85, 0.55, 0.9], glass, [-20, 0, 0])]
    if burnt:
        parts += [box("Scorch", [0, 2.31, -0.4], [1.6, 0.02, 2.8], SOOT),
                  box("Rust", [1.01, 1.1, -1.0], [0.02, 1.0, 2.0], RUST)]
    else:
        parts += [box("Stripe", [0, 1.2, -0.55], [2.02, 0.3, 3.92], [0.1, 0.45, 0.3]),
                  box("LampL", [-0.7, 0.85, 2.51], [0.35, 0.16, 0.04], LAMP),
                  box("LampR", [0.7, 0.85, 2.51], [0.35, 0.16, 0.04], LAMP),
                  box("Bumper", [0, 0.45, 2.52], [2.0, 0.16, 0.08], [0.2, 0.2, 0.22])]
        parts += wheels(2.0, [(1.7, "F"), (-1.6, "R")], 0.8, 0.3)
    return parts


def helicopter_model(paint, burnt):
    body = paint if not burnt else CHAR
    glass = GLASS if not burnt else SOOT
    metal = [0.25, 0.26, 0.28] if not burnt else SOOT
    parts = [box("Fuselage", [0, 1.45, 0.6], [2.0, 1.9, 4.2], body),
             box("Nose", [0, 1.2, 3.05], [1.7, 1.3, 0.9], glass),
             box("TailBoom", [0, 1.8, -3.4], [0.45, 0.45, 4.6], body),
             box("Fin", [0, 2.4, -5.5], [0.1, 1.2, 0.7], body),
             box("SkidL", [-0.9, 0.08, 0.6], [0.1, 0.1, 4.0], metal),
             box("SkidR", [0.9, 0.08, 0.6], [0.1, 0.1, 4.0], metal),
             box("StrutFL", [-0.8, 0.3, 1.6], [0.08, 0.5, 0.08], metal),
             box("StrutFR", [0.8, 0.3, 1.6], [0.08, 0.5, 0.08], metal),
             box("StrutRL", [-0.8, 0.3, -0.4], [0.08, 0.5, 0.08], metal),
             box("StrutRR", [0.8, 0.3, -0.4], [0.08, 0.5, 0.08], metal),
             box("Mast", [0, 2.6, 0.6], [0.25, 0.45, 0.25], metal)]
    if burnt:
        parts += [box("RotorStub", [0, 2.85, 0.6], [2.2, 0.05, 0.25], SOOT, [0, 30, 0]),
                  box("Rust", [1.01, 1.4, 0.2], [0.02, 1.0, 2.0], RUST)]
    else:
        parts += [box("RotorA", [0, 2.85, 0.6], [10.0, 0.05, 0.3], metal, [0, 30, 0]),
                  box("RotorB", [0, 2.85, 0.6], [10.0, 0.05, 0.3], metal, [0, 120, 0]),
                  box("TailRotor", [0.12, 2.5, -5.7], [0.05, 1.3, 0.15], metal)]
    return parts


MODELS = {"Car": car_model, "Bus": bus_model, "Van": van_model, "Helicopter": helicopter_model}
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
        d["rotors"] = [root + "/Model/RotorA", root + "/Model/RotorB"]
        return [d]
    track, axles, diameter = WHEELS[kind]
    wheels = []
    for z, label in axles:
        for side, x in (("L", -track / 2), ("R", track / 2)):
            wheels.append({"position": [x, diameter / 2, z], "radius": diameter / 2, "steered": label == "F",
                           "powered": True, "visual": f"{root}/Model/Wheel{label}{side}"})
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
    # A helicopter stands on its skids: its body reaches down to them.
    collider = collider_of(k["size"]) if kind != "Helicopter" else {"type": "BoxCollider", "center": [0, h / 2, 0],
                                                                    "size": [w, h, l]}
    return {"name": "Vehicle_" + kind, "tag": "IaCar",
            "components": [car,
                           {"type": "Rigidbody", "mass": k["mass"], "isKinematic": True},
                           collider] + driving(kind),
            "children": [{"name": "Model", "children": MODELS[kind](k["paint"], False)}, sensor]}


def wreck(kind):
    k = KINDS[kind]
    # Sagged a little on its bare rims: the wheels are thrown off as parts.
    return {"name": "Wreck_" + kind,
            "components": [{"type": "Rigidbody", "mass": k["mass"] * 0.8, "angularDrag": 0.5},
                           collider_of(k["size"])],
            "children": [{"name": "Model", "position": [0, -0.25, 0], "rotation": [1.5, 0, -2],
                          "children": MODELS[kind](k["paint"], True) +
                          [shape("Embers", "Sphere", [0, k["size"][1] * 0.55, 0.3],
                                 [k["size"][0] * 0.5, 0.3, k["size"][0] * 0.5], EMBER, shadows=False)]}]}


def part(name, mass, collider, model):
    return {"name": name,
            "components": [{"type": "Rigidbody", "mass": mass, "angularDrag": 0.3}, collider],
            "children": model}


def parts():
    # Each spawns at the vehicle's origin; they start beside or above the tallest wreck (3.1 m) so
    # that nothing overlaps it.
    wheel_part = part("VehicleParts_Wheel", 2.0, {"type": "SphereCollider", "center": [1.3, 0.5, 1.2], "radius": 0.38},
                      [{"name": "Spin", "position": [1.3, 0.5, 1.2],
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
