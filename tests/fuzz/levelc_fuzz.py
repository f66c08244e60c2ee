#!/usr/bin/env python3
"""Mutation fuzzer of the level compiler (tools/levels/levelc.py).

usage: levelc_fuzz.py [--runs N] [--seed S] [--crashes DIR] CORPUS_DIR...

Every file of the corpus folders is compiled first, then N mutated inputs (bytes flipped,
inserted, deleted, lines duplicated, swapped or spliced from another seed). The compiler
must answer every input with its own "FILE:LINE: problem" (status 1) or a layout (status
0) whose bricks all lie on the design area; anything else (a Python exception escaping
main) is a crash: the input is written to the crash folder and the run fails.
"""
import argparse
import contextlib
import io
import itertools
import json
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "levels"))
import levelc  # noqa: E402


def mutate(rng, data, seeds):
    data = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        op = rng.randrange(7)
        if op == 0 and data:  # flip a byte
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif op == 1:  # insert an interesting byte
            data.insert(rng.randrange(len(data) + 1), rng.choice(b".|=#\n \t\xff\x00ABab123"))
        elif op == 2 and data:  # delete a run
            i = rng.randrange(len(data))
            del data[i:i + rng.randint(1, 8)]
        else:
            lines = bytes(data).split(b"\n")
            if op == 3 and lines:  # duplicate a line
                i = rng.randrange(len(lines))
                lines.insert(i, lines[i])
            elif op == 4 and len(lines) > 1:  # swap two lines
                i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
                lines[i], lines[j] = lines[j], lines[i]
            elif op == 5:  # a line from another seed
                other = rng.choice(seeds).split(b"\n")
                lines.insert(rng.randrange(len(lines) + 1), rng.choice(other))
            elif op == 6 and lines:  # drop a line
                del lines[rng.randrange(len(lines))]
            data = bytearray(b"\n".join(lines))
    return bytes(data)


def check(data, work):
    """None when the compiler behaved, else a description of the fault."""
    src, out = os.path.join(work, "level_01.txt"), os.path.join(work, "Level_0.csb")
    with open(src, "wb") as f:
        f.write(data)
    if os.path.exists(out):
        os.remove(out)
    err = io.StringIO()
    try:
        with contextlib.redirect_stderr(err):
            status = levelc.main(["levelc.py", src, out])
    except Exception as e:  # noqa: BLE001 - any escape is the fault we look for
        return "%s: %s" % (type(e).__name__, e)
    if status == 1:
        if not err.getvalue().startswith(src + ":"):
            return "status 1 without a FILE:LINE message: %r" % err.getvalue()
        return None
    if status != 0:
        return "status %r" % status
    with open(out, encoding="utf-8") as f:
        doc = json.load(f)
    for child in doc["root"]["children"]:
        x, y = child["position"]
        if not (0 <= x <= levelc.DESIGN_W and 0 <= y <= levelc.DESIGN_H):
            return "brick %s outside the design area at %s" % (child["name"], child["position"])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--crashes", default=None)
    ap.add_argument("corpus", nargs="+")
    args = ap.parse_args()

    seeds = []
    for d in args.corpus:
        for name in sorted(os.listdir(d)):
            with open(os.path.join(d, name), "rb") as f:
                seeds.append(f.read())
    rng = random.Random(args.seed)
    failures = 0
    # A memory-backed scratch folder where there is one: the compiler reads and writes files.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=shm) as work:
        seeded = ((s, "seed") for s in seeds)
        mutated = ((mutate(rng, rng.choice(seeds), seeds), "mutation") for _ in range(args.runs))
        count = 0
        for data, kind in itertools.chain(seeded, mutated):
            count += 1
            fault = check(data, work)
            if fault:
                failures += 1
                save(args.crashes, data, count)
                print("%s %d: %s" % (kind, count, fault), file=sys.stderr)
    print("levelc_fuzz: %d inputs (%d seeds), %d faults" % (count, len(seeds), failures))
    return 1 if failures else 0


def save(folder, data, n):
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "crash-%d.txt" % n), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.exit(main())
