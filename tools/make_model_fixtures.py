#!/usr/bin/env python3
"""Writes the small glTF files the model import tests read (tests/fixtures/models/).

    python3 tools/make_model_fixtures.py

Standard library only. The files are committed; run this again after changing it.
  skinned.gltf     a two-joint column (Hips, Spine) skinned to both joints, clips "Idle" and
                   "Walk" (Walk moves Hips 1 m along +Z in 1 s: root motion); an aura material
  textured.glb     one quad with base colour, normal, emissive and metallic-roughness textures
  two_materials.gltf  one mesh of two primitives with one material each
  broken_*.gl*     files with one thing wrong each (see BROKEN below)
"""
import base64
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "models")


def png(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Builder:
    """Collects binary data and accessors for one glTF document."""

    def __init__(self):
        self.blob = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "make_model_fixtures.py"},
                    "buffers": [], "bufferViews": [], "accessors": []}

    def view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob += b"\x00"
        v = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            v["target"] = target
        self.blob += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, ctype, type_, rows, target=None, minmax=False, normalized=False):
        flat = [x for r in rows for x in (r if isinstance(r, (list, tuple)) else [r])]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        a = {"bufferView": self.view(data, target), "componentType": ctype, "count": len(rows), "type": type_}
        if normalized:
            a["normalized"] = True
        if minmax:
            n = len(rows[0])
            a["min"] = [min(r[i] for r in rows) for i in range(n)]
            a["max"] = [max(r[i] for r in rows) for i in range(n)]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def floats(self, type_, rows, **kw):
        return self.accessor("f", 5126, type_, rows, **kw)

    def image(self, data, name):
        self.doc.setdefault("images", []).append({"bufferView": self.view(data), "mimeType": "image/png", "name": name})
        self.doc.setdefault("textures", []).append({"source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def write_gltf(self, name):
        self.doc["buffers"] = [{"byteLength": len(self.blob),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.blob)).decode()}]
        with open(os.path.join(OUT, name), "w") as f:
            json.dump(self.doc, f, indent=1)

    def write_glb(self, name):
        while len(self.blob) % 4:
            self.blob += b"\x00"
        self.doc["buffers"] = [{"byteLength": len(self.blob)}]
        js = json.dumps(self.doc).encode()
        while len(js) % 4:
            js += b" "
        body = struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(self.blob), 0x004E4942) + bytes(self.blob)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def column(b):
    """A 0.2 m square column 2 m tall from y = 0: the lower ring on Hips (joint 0), the upper on Spine (1)."""
    pos, nrm, joints, weights = [], [], [], []
    for y, j in ((0.0, 0), (1.0, 0), (2.0, 1)):
        for x, z in ((-0.1, -0.1), (0.1, -0.1), (0.1, 0.1), (-0.1, 0.1)):
            pos.append((x, y, z))
            nrm.append((x * 7.07, 0.0, z * 7.07))
            joints.append((j, 0, 0, 0))
            weights.append((1.0, 0.0, 0.0, 0.0))
    idx = []
    for ring in range(2):
        for s in range(4):
            a, c = ring * 4 + s, ring * 4 + (s + 1) % 4
            # Counter-clockwise seen from outside, as glTF wants.
            idx += [a, c + 4, c, a, a + 4, c + 4]
    return pos, nrm, joints, weights, idx


def skinned():
    b = Builder()
    pos, nrm, joints, weights, idx = column(b)
    prim = {"attributes": {"POSITION": b.floats("VEC3", pos, target=34962, minmax=True),
                           "NORMAL": b.floats("VEC3", nrm, target=34962),
                           "JOINTS_0": b.accessor("B", 5121, "VEC4", joints, target=34962),
                           "WEIGHTS_0": b.floats("VEC4", weights, target=34962)},
            "indices": b.accessor("H", 5123, "SCALAR", idx, target=34963), "material": 0}
    # Inverse bind matrices (column-major): Hips at the origin, Spine 1 m up.
    ibm = [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]]
    times = [0.0, 0.5, 1.0]
    half = math.sqrt(0.5)
    idle_rot = [(0, 0, 0, 1), (half, 0, 0, half), (0, 0, 0, 1)]  # Spine bends 90 degrees about X at 0.5 s
    walk_pos = [(0, 0, 0), (0, 0.1, 0.5), (0, 0, 1.0)]  # Hips: 1 m along +Z, 0.1 m up halfway
    walk_rot = [(0, 0, 0, 1), (0, half, 0, half), (0, 1, 0, 0)]
    t = b.floats("SCALAR", times)
    b.doc.update({
        "scene": 0,
        "scenes": [{"nodes": [0, 2]}],
        "nodes": [{"name": "Hips", "children": [1]},
                  {"name": "Spine", "translation": [0, 1, 0]},
                  {"name": "Body", "mesh": 0, "skin": 0}],
        "meshes": [{"name": "Column", "primitives": [prim]}],
        "skins": [{"joints": [0, 1], "inverseBindMatrices": b.floats("MAT4", ibm)}],
        "materials": [{"name": "Suit_Aura", "pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.3, 0.9, 1],
                                                                    "metallicFactor": 0.0, "roughnessFactor": 0.5}}],
        "animations": [
            {"name": "Idle", "samplers": [{"input": t, "output": b.floats("VEC4", idle_rot)}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]},
            {"name": "Walk", "samplers": [{"input": t, "output": b.floats("VEC3", walk_pos)},
                                          {"input": t, "output": b.floats("VEC4", walk_rot), "interpolation": "STEP"}],
             "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}},
                          {"sampler": 1, "target": {"node": 1, "path": "rotation"}}]},
        ],
    })
    b.write_gltf("skinned.gltf")


def textured():
    b = Builder()
    pos = [(-1, 0, 0), (1, 0, 0), (1, 2, 0), (-1, 2, 0)]
    uv = [(0, 1), (1, 1), (1, 0), (0, 0)]
    idx = [0, 1, 2, 0, 2, 3]
    red_top = [[255, 0, 0, 255] * 2, [0, 0, 255, 255] * 2]  # top row red, bottom row blue
    flat = [[128, 128, 255, 255] * 2] * 2
    glow = [[0, 255, 0, 255] * 2] * 2
    mr = [[0, 128, 255, 255] * 2] * 2
    base, normal, emissive, metal = (b.image(png(2, 2, red_top), "Paint"), b.image(png(2, 2, flat), "PaintNormal"),
                                     b.image(png(2, 2, glow), "PaintGlow"), b.image(png(2, 2, mr), "PaintMR"))
    b.doc.update({
        "samplers": [{"wrapS": 33071, "wrapT": 33071}],
        "nodes": [{"name": "Sign", "mesh": 0, "translation": [2, 0, 0]}],
        "scenes": [{"nodes": [0]}],
        "meshes": [{"name": "Quad", "primitives": [{
            "attributes": {"POSITION": b.floats("VEC3", pos, minmax=True), "TEXCOORD_0": b.floats("VEC2", uv)},
            "indices": b.accessor("B", 5121, "SCALAR", idx), "material": 0}]}],
        "materials": [{"name": "Paint", "doubleSided": True,
                       "pbrMetallicRoughness": {"baseColorTexture": {"index": base}, "metallicFactor": 1.0,
                                                "roughnessFactor": 0.25, "metallicRoughnessTexture": {"index": metal}},
                       "normalTexture": {"index": normal, "scale": 0.5}, "emissiveTexture": {"index": emissive},
                       "emissiveFactor": [1, 1, 1]}],
    })
    b.doc["textures"][0]["sampler"] = 0
    b.write_glb("textured.glb")


def two_materials():
    b = Builder()
    pos = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    prims = [{"attributes": {"POSITION": b.floats("VEC3", pos, minmax=True)},
              "indices": b.accessor("B", 5121, "SCALAR", [0, 1, 2]), "material": 0},
             {"attributes": {"POSITION": b.floats("VEC3", pos, minmax=True)},
              "indices": b.accessor("B", 5121, "SCALAR", [0, 2, 3]), "material": 1}]
    b.doc.update({"nodes": [{"name": "Panel", "mesh": 0}], "scenes": [{"nodes": [0]}],
                  "meshes": [{"primitives": prims}],
                  "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}},
                                {"name": "Glass", "alphaMode": "BLEND",
                                 "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.5]}}]})
    b.write_gltf("two_materials.gltf")


def broken():
    with open(os.path.join(OUT, "broken_not_gltf.glb"), "wb") as f:
        f.write(b"this is not a model at all\n")
    with open(os.path.join(OUT, "textured.glb"), "rb") as f:
        whole = f.read()
    with open(os.path.join(OUT, "broken_truncated.glb"), "wb") as f:
        f.write(whole[: len(whole) // 2])

    def variant(name, change):
        with open(os.path.join(OUT, "skinned.gltf")) as f:
            doc = json.load(f)
        change(doc)
        with open(os.path.join(OUT, name), "w") as f:
            json.dump(doc, f, indent=1)

    def bad_index(d):
        d["accessors"][d["meshes"][0]["primitives"][0]["indices"]]["count"] = 1000  # reads past the buffer
    variant("broken_accessor.gltf", bad_index)

    def huge(d):
        d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["POSITION"]]["count"] = 4000000000
    variant("broken_huge_count.gltf", huge)

    def outside(d):
        d["buffers"][0]["uri"] = "../../../../etc/passwd"
    variant("broken_outside.gltf", outside)

    def loop(d):
        d["nodes"][1]["children"] = [0]  # Hips -> Spine -> Hips
    variant("broken_loop.gltf", loop)

    def joints(d):
        d["skins"][0]["joints"] = [0] * 65
    variant("broken_joints.gltf", joints)

    def image_view(d):
        # An image in a buffer view that runs 100 kB past the end of its buffer.
        d["bufferViews"].append({"buffer": 0, "byteOffset": 16, "byteLength": 100000})
        d["images"] = [{"bufferView": len(d["bufferViews"]) - 1, "mimeType": "image/png"}]
    variant("broken_image_view.gltf", image_view)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    skinned()
    textured()
    two_materials()
    broken()
