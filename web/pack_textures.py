#!/usr/bin/env python3
"""Copies the game's PNG textures for the web package, re-encoded for the package's brotli.

    web/pack_textures.py SRC_DIR OUT_DIR

Every file under SRC_DIR is copied to the same place under OUT_DIR, each PNG with the same
pixels (checked), its rows unfiltered and its deflate stream made of stored blocks: the site sends
the packed assets brotli-compressed as one file, and brotli finds more in raw pixel rows
(across textures too) than in each texture's own deflate stream. The other chunks are kept
as they are. Standard library only.
"""
import os
import shutil
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    i, out = len(SIGNATURE), []
    while i < len(data):
        n = struct.unpack(">I", data[i:i + 4])[0]
        out.append((data[i + 4:i + 8], data[i + 8:i + 8 + n]))
        i += 12 + n
    return out


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def rows(parts):
    """The image's rows without their filters: (width, height, bytes per pixel, [row bytes])."""
    width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", parts[0][1])
    if interlace or ctype not in CHANNELS or depth not in (8, 16) or (ctype == 3 and depth != 8):
        raise ValueError("an interlaced or packed-bit PNG")
    bpp = max(1, CHANNELS[ctype] * depth // 8)
    stride = (width * CHANNELS[ctype] * depth + 7) // 8
    raw = zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT"))
    out, prev, p = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif f != 0:
                raise ValueError(f"row filter {f}")
        out.append(bytes(line))
        prev = line
    return out


def repack(data):
    parts = chunks(data)
    image = rows(parts)
    idat = zlib.compress(b"".join(b"\0" + r for r in image), 0)
    out, written = SIGNATURE, False
    for kind, body in parts:
        if kind == b"IDAT":
            if not written:
                out += chunk(b"IDAT", idat)
                written = True
        else:
            out += chunk(kind, body)
    if rows(chunks(out)) != image:
        raise ValueError("the pixels changed")
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src, dst = sys.argv[1:]
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            path = os.path.join(folder, name)
            target = os.path.join(dst, os.path.relpath(path, src))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not name.lower().endswith(".png"):
                shutil.copyfile(path, target)
                continue
            try:
                packed = repack(open(path, "rb").read())
            except (ValueError, zlib.error) as e:
                print(f"pack_textures: {path}: {e}", file=sys.stderr)
                return 1
            with open(target + ".tmp", "wb") as f:
                f.write(packed)
            os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
