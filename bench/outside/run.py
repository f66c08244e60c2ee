#!/usr/bin/env python3
"""The desktop figures timed from outside the program, in one interleaved run.

Starts its own Xvfb (1280x1024x24), then in rounds, one program after the other:
  - the first presented frame after start (the present stamp, an LD_PRELOAD library, notes
    every present), of the game, the bare SDL loop and, when installed, the Debian game
    lbreakout2 (run as a black box: its binary's timing and memory only);
  - the longest present-to-present interval of the game in two walks: the menus (logo,
    main menu, settings, map, item choice, level 1, pause, resume, back) and level 23
    (its start, pause, resume, back);
  - the windowed CPU a frame of level 23 played by the autoplay, the game's and the X
    server's (1500 frames less 300, so start-up cancels), beside the bare loop's;
  - resident memory: the game in level 23 after 10 s, and lbreakout2 after 3 s.
Prints the machine's load beside each round and a table at the end.

  bench/outside/run.py [--build build/release] [--before OTHER_BUILD] [--display 57]
                       [--rounds 3] [--load N]

--before adds a column for another build of the game (an earlier commit), run in the same
rounds.

--walks times only the two walks, each from outside (the game with the present stamp) and
from inside (bench_hitches --script, the same script: present to present), one after the
other in every round, and prints the two side by side (a quick check that they agree).

--load N adds N busy processes for the run (on a quiet machine, to measure under load).

--all adds to every round the figures measured from inside and in the browser, so that one
command gives the whole table of docs/performance.md: bench_hitches (present to present,
its longest frame), bench_startup (memory after every screen), bench_balls (the time a ball
at 1 to 1,000 balls) and, when build/web holds a browser build (scripts/web), level 23 in
Chromium beside the bare Emscripten page (node bench/web.mjs --bare --frames-only), at the
machine's load and with --web-load N busy processes more (default 8). Run it pinned:
  taskset -c 12-14 python3 bench/outside/run.py --all
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    p.add_argument("--display", default="57")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--load", type=int, default=0)
    p.add_argument("--before", default=None)
    p.add_argument("--all", action="store_true")
    p.add_argument("--walks", action="store_true")
    p.add_argument("--web-load", type=int, default=8)
    return p.parse_args()


def proc_cpu(pid):
    """User + system CPU seconds of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


class Runner:
    def __init__(self, args):
        self.b = os.path.abspath(args.build)
        self.display = ":" + args.display
        self.stamp_lib = os.path.join(self.b, "libpresent_stamp.so")
        self.tmp = tempfile.mkdtemp(prefix="tessellon_outside_")
        self.xvfb = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if self.xvfb.poll() is not None:
            sys.exit("Xvfb could not start on %s (in use?): choose another --display" % self.display)
        self.busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                     for _ in range(args.load)]

    def close(self):
        for p in self.busy:
            p.kill()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, stamps, extra=None):
        e = dict(os.environ, DISPLAY=self.display, PRESENT_STAMP_FILE=stamps,
                 LD_PRELOAD=self.stamp_lib, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", ""))
        if not e["SDL_AUDIODRIVER"]:
            del e["SDL_AUDIODRIVER"]  # the real probe for a sound card, as a player has it
        e.update(extra or {})
        return e

    def run(self, cmd, extra_env=None, stop_after=None, sample_rss_at=None, cwd=None):
        """Runs cmd; returns (stamps in ns since start, game CPU s, X server CPU s, rss)."""
        stamps = os.path.join(self.tmp, "stamps.txt")
        if os.path.exists(stamps):
            os.remove(stamps)
        x0 = proc_cpu(self.xvfb.pid)
        t0 = time.monotonic_ns()
        p = subprocess.Popen(cmd, env=self.env(stamps, extra_env), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, cwd=cwd or self.tmp)
        rss = None
        usage = None  # os.wait4 here, not Popen, reaps the child: its CPU comes with it
        if stop_after is not None or sample_rss_at is not None:
            deadline = time.monotonic() + (sample_rss_at or stop_after)
            while time.monotonic() < deadline and usage is None:
                pid, _, u = os.wait4(p.pid, os.WNOHANG)
                if pid:
                    usage = u
                else:
                    time.sleep(0.05)
            if sample_rss_at is not None and usage is None:
                rss = rss_mb(p.pid)
            if stop_after is not None and usage is None:
                p.send_signal(signal.SIGTERM)
        if usage is None:
            _, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        x1 = proc_cpu(self.xvfb.pid)
        st = []
        if os.path.exists(stamps):
            with open(stamps) as f:
                st = [int(x) - t0 for x in f if x.strip()]
        return st, usage.ru_utime + usage.ru_stime, x1 - x0, rss

    def game(self, *args, frames=None, build=None):
        save = tempfile.mkdtemp(dir=self.tmp)
        cmd = [os.path.join(build or self.b, "tessellon"), "--seed", "1", "--save", save, "--config",
               os.path.join(ROOT, "tests", "support", "offline-config.json")] + list(args)
        if frames:
            cmd += ["--max-frames", str(frames)]
        return cmd

    def lbreakout2(self):
        # The installed binary is set-group-id (its high scores), so the loader would not
        # take the present stamp: a plain copy of it is run instead.
        home = tempfile.mkdtemp(dir=self.tmp)
        copy = os.path.join(self.tmp, "lbreakout2")
        if not os.path.exists(copy):
            shutil.copy("/usr/games/lbreakout2", copy)
        return [copy], {"HOME": home}


def longest(stamps):
    gaps = [(b - a) / 1e6 for a, b in zip(stamps, stamps[1:])]
    return max(gaps) if gaps else float("nan"), sum(g > 33.0 for g in gaps), len(stamps)


def measure_game(r, res, key, build):
    """First frame, the two walks, CPU a frame and memory of one build of the game."""
    quiet = {"SDL_AUDIODRIVER": "dummy"}
    st, *_ = r.run(r.game(frames=30, build=build))
    res[key]["first"].append(st[0] / 1e6 if st else float("nan"))
    st, *_ = r.run(r.game("--script", os.path.join(ROOT, "bench", "outside", "walk.txt"),
                          build=build), quiet)
    res[key]["walk"].append(longest(st[1:]))
    st, *_ = r.run(r.game("--level", "23", "--script",
                          os.path.join(ROOT, "bench", "outside", "level23.txt"), build=build), quiet)
    res[key]["walk23"].append(longest(st[1:]))
    # Windowed CPU a frame: 1500 frames less 300.
    runs = {}
    for n in (300, 1500):
        _, cpu, xcpu, _ = r.run(r.game("--level", "23", "--autoplay", frames=n, build=build), quiet)
        runs[n] = (cpu, xcpu)
    res[key]["cpu"].append((runs[1500][0] - runs[300][0]) / 1200 * 1000)
    res[key]["cpu_x"].append((runs[1500][1] - runs[300][1]) / 1200 * 1000)
    _, _, _, rss = r.run(r.game("--level", "23", "--autoplay", frames=700, build=build), quiet,
                         sample_rss_at=10.0)
    res[key]["rss23"].append(rss)


def output_of(cmd, env=None, cwd=None):
    """The standard output of cmd ("" when it cannot run or fails)."""
    try:
        return subprocess.run(cmd, env=env, cwd=cwd or ROOT, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=900).stdout
    except (OSError, subprocess.SubprocessError):
        return ""


def number_after(text, pattern):
    m = re.search(pattern + r"\s*([0-9.]+)", text)
    return float(m.group(1)) if m else None


WALKS = (("walk", []), ("walk23", ["--level", "23"]))


def walk_script(key):
    return os.path.join(ROOT, "bench", "outside", "walk.txt" if key == "walk" else "level23.txt")


def measure_walk_inside(r, key):
    """bench_hitches over the same script as the outside walk `key`: its longest frame."""
    env = dict(os.environ, DISPLAY=r.display, SDL_AUDIODRIVER="dummy")
    args = dict(WALKS)[key]
    out = output_of([os.path.join(r.b, "bench_hitches")] + args + ["--script", walk_script(key)],
                    env)
    return number_after(out, r"longest frame of the walk:")


def measure_walks(r, res):
    """The two walks, each from outside then from inside, one after the other."""
    quiet = {"SDL_AUDIODRIVER": "dummy"}
    for key, args in WALKS:
        st, *_ = r.run(r.game(*args, "--script", walk_script(key)), quiet)
        res["out_" + key].append(longest(st[1:])[0])
        res["in_" + key].append(measure_walk_inside(r, key))


def measure_inside(r, res):
    """The figures the game measures itself, in the same round."""
    env = dict(os.environ, DISPLAY=r.display, SDL_AUDIODRIVER="dummy")
    out = output_of([os.path.join(r.b, "bench_hitches")], env)
    res["hitches"].append(number_after(out, r"longest frame of the walk:"))
    for key, _ in WALKS:
        res["in_" + key].append(measure_walk_inside(r, key))
    out = output_of([os.path.join(r.b, "bench_startup")], env)
    res["rss_all"].append(number_after(out, r"resident memory after every screen:"))
    out = output_of([os.path.join(r.b, "bench_balls"), "--benchmark_format=json"])
    try:
        per = {}
        for b in json.loads(out)["benchmarks"]:
            per[int(b["name"].split("/")[1])] = b["per_ball"] * 1e6  # seconds -> microseconds
        res["balls"].append(per)
    except (ValueError, KeyError, IndexError):
        res["balls"].append({})


WEB_LINE = re.compile(r"^(\S+)[^:]*: level 23 ([0-9.]+) frames/s \(browser\).*slowest ([0-9.]+) ms, "
                      r"Chromium CPU ([0-9]+) ms a second \(load ([0-9.]+)\)")
BARE_LINE = re.compile(r"^(\S+)[^:]*: bare page \S+ ([0-9.]+) frames/s, slowest ([0-9.]+) ms, "
                       r"Chromium CPU ([0-9]+) ms a second; the game ([0-9.]+)x")


def measure_web(res, extra_load):
    """Level 23 in Chromium beside the bare page, at the machine's load and with more."""
    if not os.path.exists(os.path.join(ROOT, "build", "web", "index.html")):
        return False
    for busy in (0, extra_load):
        cmd = ["node", os.path.join(ROOT, "bench", "web.mjs"), "--bare", "--frames-only"]
        if busy:
            cmd += ["--load", str(busy)]
        for line in output_of(cmd).splitlines():
            m = WEB_LINE.match(line)
            if m:
                res["web"].setdefault((busy, m.group(1)), []).append(
                    {"fps": float(m.group(2)), "worst": float(m.group(3)),
                     "cpu": float(m.group(4)), "load": float(m.group(5))})
            m = BARE_LINE.match(line)
            if m and res["web"].get((busy, m.group(1))):
                res["web"][(busy, m.group(1))][-1].update(
                    {"bare_fps": float(m.group(2)), "bare_worst": float(m.group(3)),
                     "bare_cpu": float(m.group(4)), "ratio": float(m.group(5))})
    return True


def main():
    args = parse()
    r = Runner(args)
    have_lb = os.access("/usr/games/lbreakout2", os.X_OK)
    res = {k: [] for k in ("first_bare", "first_lb", "cpu_bare", "cpu_x_bare", "rss_lb", "cpu_lb",
                           "load", "hitches", "rss_all", "balls", "out_walk", "out_walk23",
                           "in_walk", "in_walk23")}
    res["web"] = {}
    if args.walks:
        try:
            for rnd in range(args.rounds):
                load = os.getloadavg()[0]
                res["load"].append(load)
                measure_walks(r, res)
                print("round %d (load %.1f): menu walk %.1f ms outside, %s ms inside; level 23 walk "
                      "%.1f ms outside, %s ms inside" % (
                          rnd + 1, load, res["out_walk"][-1], res["in_walk"][-1],
                          res["out_walk23"][-1], res["in_walk23"][-1]), flush=True)
        finally:
            r.close()
        vals = lambda k: [v for v in res[k] if v is not None]
        print()
        print("load average during the run: %.1f to %.1f" % (min(res["load"]), max(res["load"])))
        print("| longest frame (median / worst of %d rounds) | from outside | from inside (bench_hitches --script) |" % args.rounds)
        print("|---|---|---|")
        for key, what in (("walk", "menu walk"), ("walk23", "level 23 walk")):
            o, i = vals("out_" + key), vals("in_" + key)
            print("| %s | %.1f / %.1f ms | %s |" % (
                what, statistics.median(o), max(o),
                "%.1f / %.1f ms" % (statistics.median(i), max(i)) if i else "-"))
        return
    have_web = False
    builds = [("game", r.b)] + ([("before", os.path.abspath(args.before))] if args.before else [])
    for key, _ in builds:
        res[key] = {k: [] for k in ("first", "walk", "walk23", "cpu", "cpu_x", "rss23")}
    try:
        for rnd in range(args.rounds):
            load = os.getloadavg()[0]
            res["load"].append(load)
            for key, build in builds:
                measure_game(r, res, key, build)
            st, *_ = r.run([os.path.join(r.b, "bare_sdl_loop"), "30"])
            res["first_bare"].append(st[0] / 1e6 if st else float("nan"))
            if have_lb:
                cmd, env = r.lbreakout2()
                st, _, _, rss = r.run(cmd, env, stop_after=3.0, sample_rss_at=3.0)
                res["first_lb"].append(st[0] / 1e6 if st else float("nan"))
                res["rss_lb"].append(rss)
                # Its CPU a second in its menu (8 s less 3 s).
                _, c3, x3, _ = r.run(cmd, env, stop_after=3.0)
                _, c8, x8, _ = r.run(cmd, env, stop_after=8.0)
                res["cpu_lb"].append(((c8 - c3) / 5.0, (x8 - x3) / 5.0))
            runs = {}
            for n in (300, 1500):
                _, cpu, xcpu, _ = r.run([os.path.join(r.b, "bare_sdl_loop"), str(n)])
                runs[n] = (cpu, xcpu)
            res["cpu_bare"].append((runs[1500][0] - runs[300][0]) / 1200 * 1000)
            res["cpu_x_bare"].append((runs[1500][1] - runs[300][1]) / 1200 * 1000)
            line = "round %d (load %.1f): bare first frame %.1f ms" % (rnd + 1, load,
                                                                      res["first_bare"][-1])
            for key, _ in builds:
                g = res[key]
                line += "; %s: first frame %.1f ms, walks %.1f / %.1f ms, CPU a frame %.3f (X %.3f) ms, level 23 %.1f MB" % (
                    key, g["first"][-1], g["walk"][-1][0], g["walk23"][-1][0], g["cpu"][-1],
                    g["cpu_x"][-1], g["rss23"][-1] or 0)
            if args.all:
                measure_inside(r, res)
                have_web = measure_web(res, args.web_load)
                line += "; inside: hitches %s ms, memory after every screen %s MB" % (
                    res["hitches"][-1], res["rss_all"][-1])
            print(line, flush=True)
    finally:
        r.close()

    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else float("nan")

    cols = [k for k, _ in builds]
    print()
    print("load average during the run: %.1f to %.1f" % (min(res["load"]), max(res["load"])))
    print("| what (median of %d rounds) | %s | bare SDL loop (browser: bare Emscripten page) | lbreakout2 |" % (
        args.rounds, " | ".join(cols)))
    print("|---|" + "---|" * (len(cols) + 2))
    bare_first = med(res["first_bare"])

    def row(what, cells, bare="", lb=""):
        print("| %s | %s | %s | %s |" % (what, " | ".join(cells), bare, lb))

    row("first presented frame", ["%.1f ms (%.2fx bare)" % (med(res[k]["first"]), med(res[k]["first"]) / bare_first) for k in cols],
        "%.1f ms" % bare_first, "%.1f ms" % med(res["first_lb"]) if have_lb else "-")
    row("longest frame, menu walk (from outside), median / worst", ["%.1f / %.1f ms" % (med([w[0] for w in res[k]["walk"]]), max(w[0] for w in res[k]["walk"])) for k in cols])
    row("longest frame, level 23 walk (from outside), median / worst", ["%.1f / %.1f ms" % (med([w[0] for w in res[k]["walk23"]]), max(w[0] for w in res[k]["walk23"])) for k in cols])
    row("windowed CPU a frame, level 23 autoplay: ours / X server", ["%.3f / %.3f ms" % (med(res[k]["cpu"]), med(res[k]["cpu_x"])) for k in cols],
        "%.3f / %.3f ms" % (med(res["cpu_bare"]), med(res["cpu_x_bare"])))
    row("CPU a second (60 frames): ours / X server; lbreakout2 in its menu", ["%.0f / %.0f ms" % (60 * med(res[k]["cpu"]), 60 * med(res[k]["cpu_x"])) for k in cols],
        "%.0f / %.0f ms" % (60 * med(res["cpu_bare"]), 60 * med(res["cpu_x_bare"])),
        "%.0f / %.0f ms" % (1000 * med([c[0] for c in res["cpu_lb"]]), 1000 * med([c[1] for c in res["cpu_lb"]])) if have_lb else "-")
    row("resident memory: level 23 after 10 s; lbreakout2 after 3 s", ["%.1f MB" % med(res[k]["rss23"]) for k in cols], "",
        "%.1f MB" % med(res["rss_lb"]) if have_lb else "-")
    if not args.all:
        return
    for key, what in (("walk", "menu"), ("walk23", "level 23")):
        v = [x for x in res["in_" + key] if x is not None]
        row("the %s walk from inside (`bench_hitches --script`, the same script), median / worst" % what,
            ["%.1f / %.1f ms" % (med(v), max(v)) if v else "-"] + [""] * (len(cols) - 1))
    row("`bench_hitches` (present to present, inside), longest frame of its walk, median / worst",
        ["%.1f / %.1f ms" % (med(res["hitches"]), max(v for v in res["hitches"] if v is not None))
         if any(v is not None for v in res["hitches"]) else "-"] + [""] * (len(cols) - 1))
    row("resident memory after every screen (`bench_startup`)",
        ["%.1f MB" % med(res["rss_all"])] + [""] * (len(cols) - 1))
    counts = sorted({n for per in res["balls"] for n in per})
    row("headless time a ball (`bench_balls` per_ball), %s balls" % " / ".join(map(str, counts)),
        [" / ".join("%.1f" % med([per.get(n) for per in res["balls"]]) for n in counts) + " µs"]
        + [""] * (len(cols) - 1))
    if not have_web:
        print("(no browser build in build/web: run scripts/web for the browser rows)")
    for (busy, view), runs in sorted(res["web"].items()):
        def m(k):
            return med([x.get(k) for x in runs])
        row("browser, level 23, %s, %s: frames a second, slowest frame, Chromium CPU a second" % (
            view, "load %.0f to %.0f (%d busy processes more)" % (
                min(x["load"] for x in runs), max(x["load"] for x in runs), busy) if busy else
            "load %.0f to %.0f" % (min(x["load"] for x in runs), max(x["load"] for x in runs))),
            ["%.1f /s, %.1f ms, %.0f ms (%.2fx the bare page)" % (m("fps"), m("worst"), m("cpu"),
                                                                 m("ratio"))]
            + [""] * (len(cols) - 1),
            "bare page: %.1f /s, %.1f ms, %.0f ms" % (m("bare_fps"), m("bare_worst"), m("bare_cpu")))


if __name__ == "__main__":
    main()
