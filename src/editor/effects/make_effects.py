#!/usr/bin/env python3
"""Writes the auto effects' pictures: sparkles.gif, bubbles.gif, cloud.gif, drop.gif, snow.gif.

Each is a small looping animated GIF with a four-colour table whose entry 0 is transparent.
The shapes are drawn from simple geometry so that they can be regenerated exactly; run this
script from its own folder after changing one. The LZW data uses only literal codes with a
clear code every two pixels, which every decoder reads and which keeps the writer short.
"""

import math
import struct


def lzw_literals(pixels):
    """Image data of 2-bit pixels: code size 3, a clear code before every pair."""
    clear, end = 4, 5
    codes = []
    for i, p in enumerate(pixels):
        if i % 2 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    data = bytearray([2])  # minimum code size
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data.append(0)
    return bytes(data)


def gif(width, height, colours, frames, delay):
    """colours: four (r, g, b); frames: lists of width * height indices 0..3."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x10 | 0x01, 0, 0)
    for r, g, b in colours:
        out += bytes([r, g, b])
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for pixels in frames:
        assert len(pixels) == width * height
        # Restore to background, transparent index 0.
        out += b"\x21\xf9\x04" + struct.pack("<BHB", 0x08 | 0x01, delay, 0) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += lzw_literals(pixels)
    out += b"\x3b"
    return bytes(out)


def draw(width, height, paint):
    """paint(x, y) -> colour index for every pixel."""
    return [paint(x, y) for y in range(height) for x in range(width)]


def sparkle(t):
    c = 11.5
    arm = [4, 7, 10, 7][t]

    def paint(x, y):
        dx, dy = abs(x - c), abs(y - c)
        if dx < 1 and dy < 1:
            return 3
        if (dx < 1 and dy <= arm) or (dy < 1 and dx <= arm):
            return 2 if max(dx, dy) > arm / 2 else 3
        if abs(dx - dy) < 0.8 and dx <= arm / 3:
            return 2
        return 0
    return draw(24, 24, paint)


def bubble(t):
    cx, cy, r = 11.5 + [0, 0.6, 0, -0.6][t], 11.5, 9.5

    def paint(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) < 1.0:
            return 2
        if math.hypot(x - (cx - 4), y - (cy - 4)) < 2.0:
            return 3
        if d < r:
            return 1
        return 0
    return draw(24, 24, paint)


def cloud(t):
    puffs = [(12, 14, 7), (22, 10, 9), (33, 13, 8), (22, 16, 8)]
    shift = [0, 1, 2, 1][t]

    def paint(x, y):
        inside = [math.hypot(x - (px + shift * (i % 2)), y - py) - r
                  for i, (px, py, r) in enumerate(puffs)]
        d = min(inside)
        if d < -1.5:
            return 3 if y < 13 else 2
        if d < 0:
            return 1
        return 0
    return draw(44, 24, paint)


def drop(t):
    stretch = [1.0, 1.08, 1.15, 1.08][t]

    def paint(x, y):
        cx, cy, r = 7.5, 15.0, 5.5
        if y >= cy - 0.5:
            inside = math.hypot(x - cx, (y - cy) / stretch) < r
        else:
            inside = abs(x - cx) < r * (y - 1) / (cy - 1)
        if not inside:
            return 0
        if math.hypot(x - (cx - 2), y - (cy - 1)) < 1.5:
            return 3
        return 2 if x > cx else 1
    return draw(16, 24, paint)


def snowflake(t):
    c = 11.5
    turn = t * math.pi / 12

    def paint(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        if d > 10.5:
            return 0
        if d < 1.5:
            return 3
        a = math.atan2(dy, dx) - turn
        for k in range(6):
            arm = a - k * math.pi / 3
            across = abs(d * math.sin(arm))
            along = d * math.cos(arm)
            if along > 0 and across < 0.8:
                return 3
            if along > 5 and abs(across - (along - 5) * 0.7) < 0.7 and along < 9:
                return 2
        return 0
    return draw(24, 24, paint)


def main():
    pictures = {
        "sparkles.gif": (24, 24, [(255, 255, 255), (255, 255, 255), (255, 210, 0),
                                  (255, 255, 160)], sparkle, 10),
        "bubbles.gif": (24, 24, [(255, 255, 255), (200, 230, 255), (40, 120, 220),
                                 (255, 255, 255)], bubble, 15),
        "cloud.gif": (44, 24, [(255, 0, 255), (200, 205, 215), (225, 228, 235),
                               (250, 250, 252)], cloud, 25),
        "drop.gif": (16, 24, [(255, 255, 255), (70, 140, 235), (30, 90, 200),
                              (210, 235, 255)], drop, 12),
        "snow.gif": (24, 24, [(0, 0, 0), (0, 0, 0), (190, 215, 255), (255, 255, 255)],
                     snowflake, 20),
    }
    for name, (w, h, colours, shape, delay) in pictures.items():
        with open(name, "wb") as f:
            f.write(gif(w, h, colours, [shape(t) for t in range(4)], delay))


if __name__ == "__main__":
    main()
