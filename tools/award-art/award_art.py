#!/usr/bin/env python3
"""Draws the award pictures the local web server hands to the wish program
(our own art: simple shapes on soft tiles). Writes PNG files:
    award_art.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(size, tile_top, tile_bottom, shapes):
    px = [0] * (size * size * 4)

    def blend(x, y, c, a):
        i = (y * size + x) * 4
        for k in range(3):
            px[i + k] = int(px[i + k] * (1 - a) + c[k] * a)
        px[i + 3] = int(max(px[i + 3], 255 * a))

    s = size / 96.0
    for y in range(size):
        for x in range(size):
            # rounded tile
            dx = max(6 * s - x, 0, x - (size - 1 - 6 * s))
            dy = max(6 * s - y, 0, y - (size - 1 - 6 * s))
            if dx * dx + dy * dy > 36 * s * s:
                continue
            t = y / size
            blend(x, y, [tile_top[k] + (tile_bottom[k] - tile_top[k]) * t for k in range(3)], 1.0)
            for inside, colour in shapes:
                hits = sum(inside((x + (i + .5) / 3) / s, (y + (j + .5) / 3) / s) for i in range(3) for j in range(3))
                if hits:
                    blend(x, y, colour, hits / 9)
    return png(size, size, px)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def star(cx, cy, r_out, r_in):
    def inside(x, y):
        a = math.atan2(y - cy, x - cx) + math.pi / 2
        d = math.hypot(x - cx, y - cy)
        k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
        edge = r_in + (r_out - r_in) * abs(1 - 2 * k)
        return d <= edge
    return inside


AWARDS = {
    "bear": ((255, 243, 224), (250, 214, 170), [
        (circle(30, 30, 11), (176, 112, 64)), (circle(66, 30, 11), (176, 112, 64)),
        (circle(48, 52, 26), (196, 132, 80)), (circle(48, 60, 11), (240, 214, 180)),
        (circle(39, 47, 3.5), (40, 30, 24)), (circle(57, 47, 3.5), (40, 30, 24)), (circle(48, 57, 3), (40, 30, 24))]),
    "phone": ((230, 240, 255), (190, 212, 245), [
        (rect(30, 14, 66, 82), (44, 52, 70)), (rect(34, 22, 62, 70), (120, 180, 250)),
        (circle(48, 76, 3), (200, 210, 225))]),
    "cup": ((236, 250, 236), (196, 232, 200), [
        (rect(30, 30, 62, 70), (255, 255, 255)), (circle(66, 48, 10), (255, 255, 255)), (circle(66, 48, 5), (210, 240, 214)),
        (rect(34, 36, 58, 50), (120, 72, 40)), (rect(26, 72, 70, 76), (150, 170, 160))]),
    "star": ((255, 248, 220), (255, 226, 150), [(star(48, 50, 34, 14), (245, 170, 30)), (star(48, 50, 24, 10), (255, 210, 90))]),
    "card": ((245, 236, 255), (220, 205, 245), [
        (rect(18, 26, 78, 70), (120, 80, 200)), (rect(18, 34, 78, 42), (60, 40, 110)), (rect(24, 56, 46, 62), (255, 210, 120))]),
    "gift": ((255, 236, 236), (250, 200, 200), [
        (rect(22, 40, 74, 80), (220, 70, 60)), (rect(18, 30, 78, 42), (240, 90, 80)), (rect(43, 30, 53, 80), (255, 210, 100)),
        (circle(40, 26, 8), (255, 200, 90)), (circle(56, 26, 8), (255, 200, 90))]),
    "ball": ((232, 246, 255), (200, 228, 250), [
        (circle(48, 48, 30), (255, 255, 255)), (circle(48, 48, 9), (40, 40, 40)), (circle(26, 40, 6), (40, 40, 40)),
        (circle(70, 40, 6), (40, 40, 40)), (circle(36, 70, 6), (40, 40, 40)), (circle(60, 70, 6), (40, 40, 40))]),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (top, bottom, shapes) in AWARDS.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(draw(96, top, bottom, shapes))
        with open(os.path.join(out, name + "_s.png"), "wb") as f:
            f.write(draw(55, top, bottom, shapes))

if __name__ == "__main__":
    main()
