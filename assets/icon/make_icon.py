#!/usr/bin/python3
"""Draws the 512 x 512 RGBA window icon: a dark rounded square holding a green V
and a small proofing mark. Run once; the PNG it writes is committed beside it."""
import struct
import sys
import zlib

import numpy as np

N = 512
y, x = np.mgrid[0:N, 0:N].astype(np.float64) + 0.5


def coverage(distance):
    """Antialiased coverage of a shape given its signed distance (negative inside)."""
    return np.clip(0.5 - distance, 0.0, 1.0)


def rounded_square(cx, cy, half, radius):
    qx = np.abs(x - cx) - (half - radius)
    qy = np.abs(y - cy) - (half - radius)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - radius


def segment(ax, ay, bx, by, width):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(px - t * dx, py - t * dy) - width / 2


def over(dst, colour, alpha):
    a = alpha[..., None]
    rgb = np.array(colour[:3], dtype=np.float64) / 255
    dst[..., :3] = rgb * a + dst[..., :3] * dst[..., 3:4] * (1 - a)
    dst[..., 3:4] = a + dst[..., 3:4] * (1 - a)
    dst[..., :3] /= np.maximum(dst[..., 3:4], 1e-9)


img = np.zeros((N, N, 4))
over(img, (0x26, 0x26, 0x26), coverage(rounded_square(256, 256, 240, 96)))
over(img, (0x3C, 0x3C, 0x3C), coverage(np.abs(rounded_square(256, 256, 240, 96) + 4) - 4))
v = np.minimum(segment(148, 140, 256, 380, 58), segment(364, 140, 256, 380, 58))
over(img, (0x4A, 0xDE, 0x80), coverage(v))
over(img, (0xE8, 0xE8, 0xE8), coverage(np.hypot(x - 392, y - 384) - 30))

pixels = np.round(img * 255).astype(np.uint8)
raw = b"".join(b"\x00" + pixels[row].tobytes() for row in range(N))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n"
png += chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9))
png += chunk(b"IEND", b"")
out = sys.argv[1] if len(sys.argv) > 1 else "vellumar-control.png"
with open(out, "wb") as f:
    f.write(png)
