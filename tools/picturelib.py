"""Small pictures drawn from shapes, for the content scripts that need no image library
(tools/make_icon.py, tools/make_ui_pictures.py): the even-odd test of a polygon, a supersampled
render and an 8-bit RGBA PNG, written the same byte for byte on every run."""

import struct
import zlib


def inside(polygon, x, y):
    """Whether (x, y) is inside `polygon` (a list of (x, y) corners), by the even-odd rule."""
    hit = False
    n = len(polygon)
    for i in range(n):
        x0, y0 = polygon[i]
        x1, y1 = polygon[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def render(colour_at, size, samples=4):
    """PNG scan lines of a size x size picture: `colour_at(u, v)` gives (r, g, b, a) in 0..255 at a
    point of the unit square (y down); samples x samples of them make a pixel, the colours weighted
    by their coverage so that edges blend into transparency."""
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter: none
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            alpha = acc[3] / (samples * samples)
            rgb = [round(a / acc[3]) if acc[3] > 0 else 0 for a in acc[:3]]
            row += bytes(rgb + [round(alpha)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(colour_at, size, samples=4):
    """The picture of `render` as the bytes of an 8-bit RGBA PNG file."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(render(colour_at, size, samples), 9)) + chunk(b"IEND", b""))
