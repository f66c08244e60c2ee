#!/usr/bin/env python3
"""The level tool and the game agree on every shipped level's code, and a code turned back
into a grid gives the same code again.

usage: levelcode_check.py TOOL GAME DATA_DIR LEVELS_DIR"""
import glob
import os
import subprocess
import sys
import tempfile


def main(tool, game, data, levels):
    faults = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in sorted(glob.glob(os.path.join(levels, "level_*.txt"))):
            n = int(os.path.basename(path)[6:8])
            mine = subprocess.run([sys.executable, tool, "code", path], capture_output=True,
                                  text=True, check=True).stdout.strip()
            game_code = subprocess.run([game, "--data", data, "--level-code", str(n)],
                                       capture_output=True, text=True, check=True).stdout.strip()
            grid = subprocess.run([sys.executable, tool, "grid", mine], capture_output=True,
                                  text=True, check=True).stdout
            back = os.path.join(tmp, "back.txt")
            with open(back, "w") as f:
                f.write(grid)
            again = subprocess.run([sys.executable, tool, "code", back], capture_output=True,
                                   text=True, check=True).stdout.strip()
            if not (mine == game_code == again) or len(mine) > 100:
                print("level %d: tool %s, game %s, round trip %s" % (n, mine, game_code, again))
                faults += 1
        bad = subprocess.run([sys.executable, tool, "grid", mine[:-3]], capture_output=True, text=True)
        if bad.returncode != 1 or "cut short" not in bad.stderr:
            print("a cut code was not refused: %r" % bad.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
