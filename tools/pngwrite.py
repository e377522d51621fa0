"""A tiny RGBA canvas and PNG writer for the art generators (standard library only).

Pixels are floats 0..1 in a flat list, row 0 at the top of the image. Shapes are drawn
with a little anti-aliasing by coverage of the signed distance, so rounded shapes look
smooth at phone size.
"""
import math
import os
import random
import struct
import zlib


def hex_color(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def shade(c, k):
    """Multiplies the colour part by k (k > 1 lightens towards white)."""
    if k <= 1:
        return (c[0] * k, c[1] * k, c[2] * k) + tuple(c[3:])
    t = min(k - 1, 1)
    return (c[0] + (1 - c[0]) * t, c[1] + (1 - c[1]) * t, c[2] + (1 - c[2]) * t) + tuple(c[3:])


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def blend(self, x, y, c, cover=1.0):
        """Source-over of colour c (with alpha) at coverage `cover`."""
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        d = self.px[y * self.w + x]
        a = c[3] * min(cover, 1.0)
        out_a = a + d[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            d[i] = (c[i] * a + d[i] * d[3] * (1 - a)) / out_a
        d[3] = out_a

    def fill_sdf(self, sdf, color_at, bbox=None):
        """Fills where sdf(x, y) < 0 (pixel centres, pixel units), soft over one pixel.
        color_at(x, y, d) gives the colour of a pixel inside."""
        x0, y0, x1, y1 = bbox or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                d = sdf(x + 0.5, y + 0.5)
                cover = min(max(0.5 - d, 0.0), 1.0)
                if cover > 0:
                    self.blend(x, y, color_at(x, y, d), cover)

    def round_rect(self, x0, y0, x1, y1, r, color_at):
        if not callable(color_at):
            c = color_at
            color_at = lambda x, y, d: c
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2, (y1 - y0) / 2
        r = min(r, hx, hy)

        def sdf(x, y):
            qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r

        self.fill_sdf(sdf, color_at, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def circle(self, cx, cy, r, color_at):
        if not callable(color_at):
            c = color_at
            color_at = lambda x, y, d: c
        self.fill_sdf(lambda x, y: math.hypot(x - cx, y - cy) - r, color_at,
                      (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def polygon(self, pts, color_at):
        """A filled polygon (any winding), soft edges."""
        if not callable(color_at):
            c = color_at
            color_at = lambda x, y, d: c
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def sdf(x, y):
            d = float("inf")
            inside = False
            n = len(pts)
            for i in range(n):
                ax, ay = pts[i]
                bx, by = pts[(i + 1) % n]
                ex, ey = bx - ax, by - ay
                wx, wy = x - ax, y - ay
                t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey or 1)))
                d = min(d, math.hypot(wx - ex * t, wy - ey * t))
                if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                    inside = not inside
            return -d if inside else d

        self.fill_sdf(sdf, color_at, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def line(self, ax, ay, bx, by, width, color):
        ex, ey = bx - ax, by - ay
        ll = ex * ex + ey * ey or 1

        def sdf(x, y):
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / ll))
            return math.hypot(x - ax - ex * t, y - ay - ey * t) - width / 2

        self.fill_sdf(sdf, lambda x, y, d: color,
                      (min(ax, bx) - width - 1, min(ay, by) - width - 1, max(ax, bx) + width + 1,
                       max(ay, by) + width + 1))

    def write(self, path):
        """Writes the canvas as a PNG: RGB when every pixel is opaque, else RGBA; each row with
        the filter that makes it smallest (the usual sum-of-magnitudes choice), so noisy ground
        art stays small in the download."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        px = [[int(round(min(max(v, 0.0), 1.0) * 255)) for v in p] for p in self.px]
        opaque = all(p[3] == 255 for p in px)
        bpp = 3 if opaque else 4
        rows = []
        for y in range(self.h):
            row = bytearray()
            for p in px[y * self.w:(y + 1) * self.w]:
                row.extend(p[:bpp])
            rows.append(bytes(row))
        raw = bytearray()
        prev = bytes(len(rows[0])) if rows else b""
        for row in rows:
            raw.extend(_best_filtered(row, prev, bpp))
            prev = row

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        color_type = 2 if opaque else 6
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, color_type, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def value_noise(seed, scale):
    """Smooth 2-D value noise in 0..1 with features about `scale` pixels apart."""
    rnd = random.Random(seed)
    table = [rnd.random() for _ in range(256)]
    perm = list(range(256))
    rnd.shuffle(perm)

    def lattice(ix, iy):
        return table[perm[(perm[ix & 255] + iy) & 255]]

    def noise(x, y):
        x, y = x / scale, y / scale
        ix, iy = math.floor(x), math.floor(y)
        fx, fy = x - ix, y - iy
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx
        b = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx
        return a + (b - a) * sy

    return noise


def texture_asset(path, png, filter_mode=1, wrap=0):
    """Writes the JSON texture asset that names a PNG (paths relative to the assets folder)."""
    import json
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"type": "Texture2D", "fields": {"m_file": png, "m_filter": filter_mode, "m_wrap": wrap}}, f)
        f.write("\n")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _best_filtered(row, prev, bpp):
    """The row filtered with the PNG filter (none, sub, up, average, paeth) whose bytes, read as
    signed, sum smallest; the filter type byte first."""
    n = len(row)
    candidates = []
    for kind in range(5):
        out = bytearray([kind])
        for i in range(n):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = (0, a, b, (a + b) >> 1, _paeth(a, b, c))[kind]
            out.append((row[i] - pred) & 0xFF)
        candidates.append(out)
    return min(candidates, key=lambda o: sum(v if v < 128 else 256 - v for v in o[1:]))
