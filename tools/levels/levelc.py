#!/usr/bin/env python3
"""Level compiler: turns the text grids of assets/levels into the level layout files.

usage: levelc.py [--bricks MANIFEST] SOURCE OUTPUT

The build runs it once per level: assets/levels/level_NN.txt -> Level_<NN-1>.csb. The grid
format is described in docs/format-levels.md. Shapes, colours and the hit counts a brick
may have come from the brick art's manifest (MANIFEST, by default
assets/art/ipad/brick/bricks.json), the table the game is built from as well. Any error prints "FILE:LINE: problem" and
exits with status 1, so the build stops.
"""
import json
import os
import re
import sys
from collections import deque

# The field between the side walls is x 30 .. 738 with 2 points to spare on each side, so
# 16 columns of 44 start at x 32; rows hang from the top bar (y 930) down to y 402.
DESIGN_W, DESIGN_H = 768.0, 1024.0
CELL = 44.0
COLUMNS = 16
ROWS = 12
FIELD_LEFT = 32.0
FIELD_TOP = 930.0

EMPTY = "."
DEFAULT_MANIFEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                                "art", "ipad", "brick", "bricks.json")


def step_word(hits):
    """The damage step of a hit count, as the art and the game name it: 3 -> "03level"."""
    return "%02dlevel" % hits


class BrickTable:
    """Shapes, colours and the highest hit count of the brick art's manifest."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        self.shapes = tuple(doc["shapes"])
        self.colours = tuple(doc["colours"])
        self.max_hits = 0
        while step_word(self.max_hits + 1) in doc["steps"]:
            self.max_hits += 1
        if self.max_hits < 1:
            raise ValueError("%s has no damage step %s" % (path, step_word(1)))


class LevelError(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line


class Kind:
    def __init__(self, shape, colour, hits):
        self.shape, self.colour, self.hits = shape, colour, hits  # colour None: grey

    @property
    def grey(self):
        return self.colour is None

    def name(self):
        if self.grey:
            return "brick_%s_grey" % self.shape
        return "brick_%s_%s_%s" % (self.shape, self.colour, step_word(self.hits))

    def frame(self):
        return "ipad/brick/%s.png" % self.name()


def parse_legend(table, line_no, text):
    m = re.fullmatch(r"(\S)\s*=\s*(.*)", text)
    if not m:
        raise LevelError(line_no, "legend line must read 'X = shape colour hits' or 'X = shape grey'")
    char, words = m.group(1), m.group(2).split()
    if char in (EMPTY, "|"):
        raise LevelError(line_no, "'%s' cannot stand for a brick" % char)
    if not words or words[0] not in table.shapes:
        raise LevelError(line_no, "unknown shape for '%s' (use one of %s)" % (char, ", ".join(table.shapes)))
    shape = words[0]
    if words[1:] == ["grey"]:
        return char, Kind(shape, None, 0)
    if len(words) != 3 or words[1] not in table.colours:
        raise LevelError(line_no, "'%s' needs a colour (%s) and a hit count, or 'grey'" % (char, ", ".join(table.colours)))
    if words[2] not in [str(n) for n in range(1, table.max_hits + 1)]:
        raise LevelError(line_no, "hit count of '%s' must be 1 to %d (the steps the brick art has)" % (char, table.max_hits))
    return char, Kind(shape, words[1], int(words[2]))


def parse(table, path):
    """Returns (legend, rows) where rows is a list of (line number, text)."""
    legend, rows = {}, []
    with open(path, encoding="utf-8") as f:
        for line_no, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip()
            stripped = line.strip()
            is_legend = re.match(r"\S\s*=\s", stripped) is not None
            if not stripped or (stripped.startswith("#") and not is_legend):
                continue
            if stripped.startswith("|"):
                if not stripped.endswith("|") or len(stripped) < 2:
                    raise LevelError(line_no, "grid row must end with '|'")
                body = stripped[1:-1]
                if len(body) != COLUMNS:
                    raise LevelError(line_no, "grid row has %d cells, needs %d" % (len(body), COLUMNS))
                rows.append((line_no, body))
                continue
            if rows:
                raise LevelError(line_no, "legend lines go before the grid")
            char, kind = parse_legend(table, line_no, stripped)
            if char in legend:
                raise LevelError(line_no, "'%s' is defined twice" % char)
            legend[char] = kind
    if not rows:
        raise LevelError(0, "no grid rows")
    if len(rows) > ROWS:
        raise LevelError(rows[ROWS][0], "more than %d grid rows" % ROWS)
    for line_no, body in rows:
        for ch in body:
            if ch != EMPTY and ch not in legend:
                raise LevelError(line_no, "'%s' is not in the legend" % ch)
    return legend, rows


def place(legend, rows):
    """Pairs the cells of wide and tall bricks; returns bricks as (kind, col, row, w, h)."""
    taken = [[False] * COLUMNS for _ in rows]
    bricks = []
    for r, (line_no, body) in enumerate(rows):
        for c, ch in enumerate(body):
            if ch == EMPTY or taken[r][c]:
                continue
            kind = legend[ch]
            w, h = 1, 1
            if kind.shape == "rectangle":
                if c + 1 >= COLUMNS or body[c + 1] != ch or taken[r][c + 1]:
                    raise LevelError(line_no, "rectangle '%s' at column %d needs its pair to the right" % (ch, c + 1))
                w = 2
            elif kind.shape == "stand":
                if r + 1 >= len(rows) or rows[r + 1][1][c] != ch or taken[r + 1][c]:
                    raise LevelError(line_no, "stand '%s' at column %d needs its pair on the row below" % (ch, c + 1))
                h = 2
            for dr in range(h):
                for dc in range(w):
                    taken[r + dr][c + dc] = True
            bricks.append((kind, c, r, w, h))
    return bricks


def check_reachable(rows, bricks):
    """Every breakable brick must be reachable from below once the breakable bricks in
    front of it are gone: grey cells are the only walls. The ball is smaller than a cell,
    so one open cell is a path; corners touching diagonally are not."""
    height = len(rows)
    grey = [[False] * COLUMNS for _ in range(height)]
    for kind, c, r, w, h in bricks:
        if kind.grey:
            for dr in range(h):
                for dc in range(w):
                    grey[r + dr][c + dc] = True
    seen = [[False] * COLUMNS for _ in range(height)]
    todo = deque()
    # Below the grid the field is open down to the paddle.
    for c in range(COLUMNS):
        if not grey[height - 1][c]:
            seen[height - 1][c] = True
            todo.append((height - 1, c))
    while todo:
        r, c = todo.popleft()
        for nr, nc in ((r + 1, c), (r - 1, c), (r, c + 1), (r, c - 1)):
            if 0 <= nr < height and 0 <= nc < COLUMNS and not seen[nr][nc] and not grey[nr][nc]:
                seen[nr][nc] = True
                todo.append((nr, nc))
    for kind, c, r, w, h in bricks:
        if kind.grey:
            continue
        if not any(seen[r + dr][c + dc] for dr in range(h) for dc in range(w)):
            raise LevelError(rows[r][0], "%s at column %d is sealed in by grey bricks" % (kind.name(), c + 1))


def vec(x, y):
    return [round(x, 4), round(y, 4)]


def layout(level_name, bricks):
    children = []
    for kind, c, r, w, h in bricks:
        x = FIELD_LEFT + CELL * (c + w / 2.0)
        y = FIELD_TOP - CELL * (r + h / 2.0)
        children.append({
            "type": "sprite",
            "name": kind.name(),
            "frame": kind.frame(),
            "anchor": vec(0.5, 0.5),
            "position": vec(x, y),
            "percentPosition": vec(x / DESIGN_W, y / DESIGN_H),
        })
    return {
        "format": "tessellon-layout",
        "version": 1,
        "root": {
            "type": "node",
            "name": level_name,
            "anchor": vec(0, 0),
            "position": vec(0, 0),
            "size": vec(DESIGN_W, DESIGN_H),
            "children": children,
        },
    }


def compile_one(table, path, out):
    legend, rows = parse(table, path)
    bricks = place(legend, rows)
    if not any(not k.grey for k, *_ in bricks):
        raise LevelError(rows[0][0], "the level has no breakable brick")
    check_reachable(rows, bricks)
    name = os.path.splitext(os.path.basename(out))[0]
    text = json.dumps(layout(name, bricks), separators=(",", ":")) + "\n"
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


def main(argv):
    args = argv[1:]
    manifest = DEFAULT_MANIFEST
    if len(args) == 4 and args[0] == "--bricks":
        manifest, args = args[1], args[2:]
    if len(args) != 2:
        print("usage: levelc.py [--bricks MANIFEST] SOURCE OUTPUT", file=sys.stderr)
        return 2
    path, out = args
    try:
        table = BrickTable(manifest)
    except (OSError, ValueError, KeyError, TypeError) as e:
        print("%s:0: not a brick manifest (%s)" % (manifest, e), file=sys.stderr)
        return 1
    try:
        compile_one(table, path, out)
    except LevelError as e:
        print("%s:%d: %s" % (path, e.line, e), file=sys.stderr)
        return 1
    except OSError as e:
        print("%s:0: %s" % (path, e.strerror), file=sys.stderr)
        return 1
    except UnicodeDecodeError as e:
        print("%s:0: not UTF-8 text (byte %d)" % (path, e.start), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
