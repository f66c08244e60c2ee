#!/usr/bin/env python3
"""Level codes for text grids: the same short code the game shares and opens.

usage: levelcode.py code GRID_FILE     prints the code of a level grid (docs/format-levels.md)
       levelcode.py grid CODE          prints a level grid for a code

A code is "TS1." and base64url (no padding) of: one byte n, n bytes of raw deflate of the
192 cells (row by row, each its brick kind number), and the CRC-32 of those n + 1 bytes.
Kind numbers: 0 empty; 1 + (shape * 6 + colour) * 3 + hits - 1 for coloured bricks;
73 + shape for grey ones, with the shapes, colours and hit counts below: the table of
version 1 of the code. A brick art with more of them needs a new version.
"""
import base64
import binascii
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelc  # noqa: E402

PREFIX = "TS1."
SHAPES = ("square", "rectangle", "circle", "stand")
COLOURS = ("blue", "green", "orange", "pink", "violet", "yellow")
MAX_HITS = 3
FIRST_GREY = 1 + len(SHAPES) * len(COLOURS) * MAX_HITS
KIND_COUNT = FIRST_GREY + len(SHAPES)
CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


class CodeError(Exception):
    pass


def kind_id(kind):
    if kind.shape not in SHAPES or not (kind.grey or (kind.colour in COLOURS and 1 <= kind.hits <= MAX_HITS)):
        raise CodeError("%s has no number in a version 1 code" % kind.name())
    s = SHAPES.index(kind.shape)
    if kind.grey:
        return FIRST_GREY + s
    return 1 + (s * len(COLOURS) + COLOURS.index(kind.colour)) * MAX_HITS + kind.hits - 1


def kind_of(n):
    if n >= FIRST_GREY:
        return levelc.Kind(SHAPES[n - FIRST_GREY], None, 0)
    n -= 1
    return levelc.Kind(SHAPES[n // (len(COLOURS) * MAX_HITS)], COLOURS[(n // MAX_HITS) % len(COLOURS)],
                       n % MAX_HITS + 1)


def cells_of_file(path):
    legend, rows = levelc.parse(levelc.BrickTable(levelc.DEFAULT_MANIFEST), path)
    bricks = levelc.place(legend, rows)
    cells = bytearray(levelc.COLUMNS * levelc.ROWS)
    for kind, c, r, w, h in bricks:
        for dr in range(h):
            for dc in range(w):
                cells[(r + dr) * levelc.COLUMNS + c + dc] = kind_id(kind)
    return bytes(cells)


def encode(cells):
    # The shortest of the strategies, the first on a tie: the game's choice too.
    best = None
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_FIXED, zlib.Z_RLE):
        z = zlib.compressobj(9, zlib.DEFLATED, -15, 9, strategy)
        d = z.compress(cells) + z.flush()
        if best is None or len(d) < len(best):
            best = d
    payload = bytes([len(best)]) + best
    payload += binascii.crc32(payload).to_bytes(4, "big")
    return PREFIX + base64.urlsafe_b64encode(payload).decode().rstrip("=")


def decode(code):
    code = code.strip()
    if "code=" in code:
        code = code.split("code=", 1)[1].split("&")[0]
    if not code.startswith(PREFIX):
        raise CodeError("not a level code of version 1 (it starts with TS1.)")
    body = code[len(PREFIX):]
    if any(ch not in CHARS + "-_" for ch in body):
        raise CodeError("a character no code has")
    if not body or len(body) % 4 == 1:
        raise CodeError("the code is cut short")
    payload = base64.urlsafe_b64decode(body + "=" * (-len(body) % 4))
    n = payload[0]
    if len(payload) < n + 5:
        raise CodeError("the code is cut short")
    if len(payload) > n + 5:
        raise CodeError("the code is too long")
    if binascii.crc32(payload[:n + 1]) != int.from_bytes(payload[n + 1:], "big"):
        raise CodeError("the checksum is wrong")
    try:
        z = zlib.decompressobj(-15)
        cells = z.decompress(payload[1:n + 1], levelc.COLUMNS * levelc.ROWS + 1)
    except zlib.error:
        raise CodeError("the cells cannot be read")
    if not z.eof or z.unconsumed_tail or len(cells) != levelc.COLUMNS * levelc.ROWS:
        raise CodeError("the cells cannot be read")
    if any(v >= KIND_COUNT for v in cells):
        raise CodeError("an unknown brick kind")
    return cells


def grid_text(cells):
    legend, rows = {}, []
    for r in range(levelc.ROWS):
        row = ""
        for c in range(levelc.COLUMNS):
            v = cells[r * levelc.COLUMNS + c]
            if v == 0:
                row += levelc.EMPTY
                continue
            if v not in legend:
                legend[v] = CHARS[len(legend)]
            row += legend[v]
        rows.append("|%s|" % row)
    while rows and set(rows[-1]) <= {"|", levelc.EMPTY}:
        rows.pop()
    lines = ["# From a level code"]
    for v, ch in legend.items():
        k = kind_of(v)
        lines.append("%s = %s %s" % (ch, k.shape, "grey" if k.grey else "%s %d" % (k.colour, k.hits)))
    return "\n".join(lines + (rows or ["|" + levelc.EMPTY * levelc.COLUMNS + "|"])) + "\n"


def main(argv):
    if len(argv) != 3 or argv[1] not in ("code", "grid"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        if argv[1] == "code":
            print(encode(cells_of_file(argv[2])))
        else:
            sys.stdout.write(grid_text(decode(argv[2])))
    except levelc.LevelError as e:
        print("%s:%d: %s" % (argv[2], e.line, e), file=sys.stderr)
        return 1
    except (CodeError, OSError) as e:
        print("levelcode: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
