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

  bench/outside/run.py [--build build/release] [--display 57] [--rounds 3] [--load N]

--load N adds N busy processes for the run (on a quiet machine, to measure under load).
"""
import argparse
import os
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
        if stop_after is not None or sample_rss_at is not None:
            deadline = time.monotonic() + (sample_rss_at or stop_after)
            while time.monotonic() < deadline and p.poll() is None:
                time.sleep(0.05)
            if sample_rss_at is not None:
                rss = rss_mb(p.pid)
            if stop_after is not None and p.poll() is None:
                p.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(p.pid, 0)
        x1 = proc_cpu(self.xvfb.pid)
        st = []
        if os.path.exists(stamps):
            with open(stamps) as f:
                st = [int(x) - t0 for x in f if x.strip()]
        return st, usage.ru_utime + usage.ru_stime, x1 - x0, rss

    def game(self, *args, frames=None):
        save = tempfile.mkdtemp(dir=self.tmp)
        cmd = [os.path.join(self.b, "tessellon"), "--seed", "1", "--save", save, "--config",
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


def main():
    args = parse()
    r = Runner(args)
    have_lb = os.access("/usr/games/lbreakout2", os.X_OK)
    res = {k: [] for k in ("first_game", "first_bare", "first_lb", "walk", "walk23",
                           "cpu_game", "cpu_x_game", "cpu_bare", "cpu_x_bare", "rss23", "rss_lb", "cpu_lb",
                           "load")}
    try:
        for rnd in range(args.rounds):
            load = os.getloadavg()[0]
            res["load"].append(load)
            st, *_ = r.run(r.game(frames=30))
            res["first_game"].append(st[0] / 1e6 if st else float("nan"))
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
            st, *_ = r.run(r.game("--script", os.path.join(ROOT, "bench", "outside", "walk.txt")),
                           {"SDL_AUDIODRIVER": "dummy"})
            res["walk"].append(longest(st[1:]))
            st, *_ = r.run(r.game("--level", "23", "--script",
                                  os.path.join(ROOT, "bench", "outside", "level23.txt")),
                           {"SDL_AUDIODRIVER": "dummy"})
            res["walk23"].append(longest(st[1:]))
            # Windowed CPU a frame: 1500 frames less 300.
            runs = {}
            for n in (300, 1500):
                _, cpu, xcpu, _ = r.run(r.game("--level", "23", "--autoplay", frames=n),
                                        {"SDL_AUDIODRIVER": "dummy"})
                runs[n] = (cpu, xcpu)
            res["cpu_game"].append((runs[1500][0] - runs[300][0]) / 1200 * 1000)
            res["cpu_x_game"].append((runs[1500][1] - runs[300][1]) / 1200 * 1000)
            for n in (300, 1500):
                _, cpu, xcpu, _ = r.run([os.path.join(r.b, "bare_sdl_loop"), str(n)])
                runs[n] = (cpu, xcpu)
            res["cpu_bare"].append((runs[1500][0] - runs[300][0]) / 1200 * 1000)
            res["cpu_x_bare"].append((runs[1500][1] - runs[300][1]) / 1200 * 1000)
            _, _, _, rss = r.run(r.game("--level", "23", "--autoplay", frames=700),
                                 {"SDL_AUDIODRIVER": "dummy"}, sample_rss_at=10.0)
            res["rss23"].append(rss)
            print("round %d (load %.1f): first frame %.1f / bare %.1f / lbreakout2 %s ms; "
                  "walk %.1f ms, level 23 %.1f ms; CPU a frame %.3f (X %.3f) / bare %.3f (X %.3f) ms; "
                  "level 23 %.1f MB, lbreakout2 %s MB" % (
                      rnd + 1, load, res["first_game"][-1], res["first_bare"][-1],
                      "%.1f" % res["first_lb"][-1] if have_lb else "-",
                      res["walk"][-1][0], res["walk23"][-1][0], res["cpu_game"][-1],
                      res["cpu_x_game"][-1], res["cpu_bare"][-1], res["cpu_x_bare"][-1],
                      res["rss23"][-1] or 0, "%.1f" % res["rss_lb"][-1] if have_lb and
                      res["rss_lb"][-1] else "-"), flush=True)
    finally:
        r.close()

    med = lambda k: statistics.median(x for x in res[k] if x is not None)
    print()
    print("load average during the run: %.1f to %.1f" % (min(res["load"]), max(res["load"])))
    print("| what (median of %d rounds) | game | bare SDL loop | lbreakout2 |" % args.rounds)
    print("|---|---|---|---|")
    print("| first presented frame | %.1f ms (%.2fx bare) | %.1f ms | %s |" % (
        med("first_game"), med("first_game") / med("first_bare"), med("first_bare"),
        "%.1f ms" % med("first_lb") if have_lb else "-"))
    print("| longest frame, menu walk (from outside) | %.1f ms (worst %.1f) | | |" % (
        statistics.median(w[0] for w in res["walk"]), max(w[0] for w in res["walk"])))
    print("| longest frame, level 23 walk (from outside) | %.1f ms (worst %.1f) | | |" % (
        statistics.median(w[0] for w in res["walk23"]), max(w[0] for w in res["walk23"])))
    print("| windowed CPU a frame, level 23 (game / X server) | %.3f / %.3f ms | %.3f / %.3f ms | |" % (
        med("cpu_game"), med("cpu_x_game"), med("cpu_bare"), med("cpu_x_bare")))
    if have_lb:
        print("| CPU a second: game in level 23 (game / X server), lbreakout2 in its menu | "
              "%.0f / %.0f ms | %.0f / %.0f ms | %.0f / %.0f ms |" % (
                  med("cpu_game") * 60, med("cpu_x_game") * 60, med("cpu_bare") * 60,
                  med("cpu_x_bare") * 60, statistics.median(c[0] for c in res["cpu_lb"]) * 1000,
                  statistics.median(c[1] for c in res["cpu_lb"]) * 1000))
    print("| resident memory, level 23 / lbreakout2 after 3 s | %.1f MB | | %s |" % (
        med("rss23"), "%.1f MB" % med("rss_lb") if have_lb else "-"))


if __name__ == "__main__":
    main()
