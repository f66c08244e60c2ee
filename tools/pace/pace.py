#!/usr/bin/env python3
"""Pace and difficulty tables of the levels, from headless autoplay runs.

    tools/pace/pace.py BUILD_DIR OUT_DIR [--levels 1-39] [--seeds 1,2,3] [--jobs 6]

Runs `tessellon --headless` for every level, seed, autoplay style (the careful player of
--autoplay and the casual one of --autoplay=simple) and aim mode (off, --aim), at most
--jobs at once, keeping each run's report in OUT_DIR (a report already there is not run
again: delete it, or use a new folder, after changing the game). The casual player gets
two spare lives (--lives 2: three in all), the careful one the game's own. Then prints, in
markdown:

- the pace table: per level and column (style x aim) the wins out of the seeds, the mean
  level time of the runs (seconds: frames less the 73 before the field appears, a run
  not won counted at the time it stopped) and the mean share of a won run's time spent on
  the last tenth of its bricks; bold when over a third;
- the difficulty table: per level its share of grey bricks, and per style the mean time
  and the mean lives lost (both aim modes together);
- the checks: per column, whether every level was won in every seed, the mean over the
  levels, the median level time, the levels over a third on their last tenth; for the
  casual player, the levels won in none of the seeds within its three lives.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

FIELD_FRAMES = 73  # frames before the play field appears
STYLES = [("careful", "--autoplay", None), ("simple", "--autoplay=simple", 2)]
AIMS = [("off", []), ("on", ["--aim"])]


def parse_levels(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def grey_share(repo, level):
    """The share of grey bricks among the level's bricks (a rectangle or stand is one)."""
    path = os.path.join(repo, "assets", "levels", "level_%02d.txt" % level)
    legend, rows = {}, []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        m = re.match(r"^(.) = (\w+) (\w+)", line)
        if m and not line.startswith("|"):
            legend[m.group(1)] = (m.group(2), m.group(3))
        elif line.startswith("|"):
            rows.append(line[1:-1])
    grey = total = 0
    seen = set()
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch == "." or (r, c) in seen or ch not in legend:
                continue
            shape, colour = legend[ch]
            seen.add((r, c))
            if shape == "rectangle":
                seen.add((r, c + 1))
            if shape == "stand":
                seen.add((r + 1, c))
            total += 1
            grey += colour == "grey"
    # A rectangle written as a run: each pair is one brick, handled by the pairing above.
    return grey / total if total else 0.0


def run(binary, out, level, seed, style, aim, max_frames):
    name, flag, lives = style
    report = os.path.join(out, "%s-%s-level-%d-seed-%d.json" % (name, aim[0], level, seed))
    if os.path.exists(report):
        return report
    args = [binary, "--headless", flag, "--level", str(level), "--seed", str(seed),
            "--max-frames", str(max_frames), "--report", report + ".part"] + aim[1]
    if lives is not None:
        args += ["--lives", str(lives)]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory() as save:
        subprocess.run(args + ["--save", save], cwd=save, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    if os.path.exists(report + ".part"):
        os.replace(report + ".part", report)
    return report


def load(report):
    try:
        with open(report, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def summary(r, spare):
    """(won, seconds, last tenth share or None, lives lost) of one report."""
    if r is None:
        return (False, 0.0, None, 0)
    seconds = max(0, r["frames"] - FIELD_FRAMES) / 60.0
    won = r["result"] == "win"
    hearts = r.get("itemsCaught", {}).get("heart", 0)
    # A lost level used every life; otherwise the spare lives not left.
    lost = spare + hearts + 1 if r["result"] == "over" else spare + hearts - r["lives"]
    share = r["framesOnLastTenthOfBricks"] / max(1, r["frames"] - FIELD_FRAMES) if won else None
    return (won, seconds, share, max(0, lost))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--levels", default="1-39")
    ap.add_argument("--seeds", default="1,2,3")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--max-frames", type=int, default=72000)
    a = ap.parse_args()
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    binary = os.path.join(os.path.abspath(a.build), "tessellon")
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    levels = parse_levels(a.levels)
    seeds = [int(s) for s in a.seeds.split(",")]
    jobs = [(l, s, st, aim) for l in levels for st in STYLES for aim in AIMS for s in seeds]
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        reports = list(pool.map(lambda j: run(binary, out, *j, a.max_frames), jobs))
    results = {}
    for (l, s, st, aim), rep in zip(jobs, reports):
        spare = st[2] if st[2] is not None else 1
        results[(l, st[0], aim[0], s)] = summary(load(rep), spare)

    cols = [(st[0], aim[0]) for st in STYLES for aim in AIMS]
    print("| level | " + " | ".join("%s, aim %s: wins, mean s, last tenth" % c for c in cols) + " |")
    print("|---|" + "---|" * len(cols))
    checks = {c: {"all": True, "means": [], "over": []} for c in cols}
    unwon_simple = {aim[0]: [] for aim in AIMS}
    for l in levels:
        cells = []
        for c in cols:
            runs = [results[(l, c[0], c[1], s)] for s in seeds]
            wins = sum(r[0] for r in runs)
            mean = statistics.mean(r[1] for r in runs)
            shares = [r[2] for r in runs if r[2] is not None]
            share = statistics.mean(shares) if shares else None
            text = "%d/%d, %.0f s, %s" % (wins, len(seeds), mean,
                                           "-" if share is None else "%.0f %%" % (100 * share))
            if share is not None and share > 1 / 3:
                text = "**%s**" % text
                checks[c]["over"].append(l)
            cells.append(text)
            checks[c]["all"] = checks[c]["all"] and wins == len(seeds)
            checks[c]["means"].append(mean)
            if c[0] == "simple" and wins == 0:
                unwon_simple[c[1]].append(l)
        print("| %d | %s |" % (l, " | ".join(cells)))
    print()
    print("| level | grey share | careful: mean s, lives lost | simple: mean s, lives lost |")
    print("|---|---|---|---|")
    for l in levels:
        row = ["%d" % l, "%.0f %%" % (100 * grey_share(repo, l))]
        for st in STYLES:
            runs = [results[(l, st[0], aim[0], s)] for aim in AIMS for s in seeds]
            row.append("%.0f s, %.1f" % (statistics.mean(r[1] for r in runs),
                                         statistics.mean(r[3] for r in runs)))
        print("| " + " | ".join(row) + " |")
    print()
    print("| column | every run won | mean s | median level s | last tenth over a third |")
    print("|---|---|---|---|---|")
    for c in cols:
        k = checks[c]
        print("| %s, aim %s | %s | %.0f | %.0f | %s |" % (
            c[0], c[1], "yes" if k["all"] else "no", statistics.mean(k["means"]),
            statistics.median(k["means"]), ", ".join(map(str, k["over"])) or "none"))
    for aim, unwon in unwon_simple.items():
        print()
        print("Casual player, aim %s, levels won in no seed within three lives: %s" %
              (aim, ", ".join(map(str, unwon)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
