#!/usr/bin/env python3
"""Whole-process figures, each beside its floor or peer in the same run.

  python3 bench/whole_process.py [--build build] [--runs 15] [--skip-db]

- start: the game to its 6th drawn frame on a seeded data folder (full
  catalogue), against a bare SDL2 window with the same renderer to its 6th frame;
- memory: the game's max RSS in a scripted play of one grid, against the bare
  window's;
- growth: start and max RSS with the catalogue at 1x, 3x and 10x its size;
- sahm-db against firebase-server: the database benchmark's side-by-side runs.

Runs under the current DISPLAY, or starts Xvfb when there is none. Every
figure is a median over the runs with its spread (min-max); the runs of a
figure and its floor alternate, so load on the machine hits both alike.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, env=None, timeout=120):
    """Wall seconds and max RSS (MB) of one process, waited for with wait4."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            proc.kill()
            raise RuntimeError(f"{cmd[0]} did not finish in {timeout} s")
        time.sleep(0.001)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited with {code}")
    return wall, usage.ru_maxrss / 1024.0


def summary(values, unit, scale=1.0):
    values = [v * scale for v in values]
    return f"{statistics.median(values):.0f} {unit} ({min(values):.0f}-{max(values):.0f})"


def scaled_catalogue(factor, into):
    """The full catalogue with every level's grids repeated `factor` times, and
    its blank progress grown the same way."""
    src = os.path.join(ROOT, "assets", "full")
    os.makedirs(into, exist_ok=True)
    with open(os.path.join(src, "chabakaData.json"), encoding="utf-8") as f:
        catalogue = json.load(f)
    with open(os.path.join(src, "DataSavedFile.json"), encoding="utf-8") as f:
        progress = json.load(f)
    for level in catalogue["level"]:
        level["chabaka"] = level["chabaka"] * factor
    for level in progress["levelInfos"]:
        level["chabakaInfos"] = level["chabakaInfos"] * factor
    with open(os.path.join(into, "chabakaData.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue, f, ensure_ascii=False, separators=(",", ":"))
    with open(os.path.join(into, "DataSavedFile.json"), "w", encoding="utf-8") as f:
        json.dump(progress, f, ensure_ascii=False, separators=(",", ":"))
    return sum(len(level["chabaka"]) for level in catalogue["level"])


def play_script(path, shots):
    with open(os.path.join(ROOT, "assets", "full", "chabakaData.json"), encoding="utf-8") as f:
        grid = json.load(f)["level"][0]["chabaka"][0]
    question = 0
    for cell, code in enumerate(grid["TypeCareau"]):
        if code in ("A", "QNA", "QNAA", "QNB", "QNBB"):
            answer = grid["Answer"][question].replace(" ", "")
            break
        question += 2 if code == "B" else 3 if code == "C" else 0
    board = f"Game/GrandChabakaPanel/BoardArea/Chabaka/#{cell}/#0"
    with open(path, "w", encoding="utf-8") as f:
        f.write("wait 0.5\ntapname Canvas/AccountScreen/LoginPanel/PlayDirectButton\nwait 2\n"
                "tapname Game/Menu1/Modes/Play_All\nwait 1\n"
                "tapname Game/TypeChabakaPanael/Blocks/Bloc1\nwait 1\n"
                "tapname Game/stagesPanel/Scroll/Content/Stage 0\nwait 2\n"
                f"tapname {board}\nwait 1\nkey {answer}\nwait 1.5\n"
                f"screenshot {os.path.join(shots, 'played.png')}\nquit\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--skip-db", action="store_true", help="leave out sahm-db against firebase-server")
    args = parser.parse_args()

    game = os.path.join(args.build, "app", "sahm")
    floor = os.path.join(args.build, "bench", "bench_bare_window")
    for binary in (game, floor):
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} is missing: build the project first (scripts/test.sh)")

    xvfb = None
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        display = f":{200 + os.getpid() % 300}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = display
        time.sleep(1)
    env.setdefault("SDL_AUDIODRIVER", "dummy")

    work = tempfile.mkdtemp(prefix="sahm-bench-")
    try:
        rows = []

        def seeded(name, extra):
            """A data folder the game has seeded once, copied fresh for each run."""
            template = os.path.join(work, "seed-" + name)
            run([game, "--data-dir", template, "--frames", "30", *extra], env)
            return template

        def fresh(template):
            target = tempfile.mkdtemp(dir=work)
            shutil.rmtree(target)
            shutil.copytree(template, target)
            return target

        # Start and memory at 1x, 3x and 10x the catalogue.
        growth = {}
        for factor in (1, 3, 10):
            folder = os.path.join(work, f"catalogue-{factor}x")
            grids = scaled_catalogue(factor, folder)
            extra = [f"catalogue={folder}"]
            template = seeded(f"{factor}x", extra)
            floors, starts, floor_rss, rss = [], [], [], []
            for _ in range(args.runs):
                t, m = run([floor, "6"], env)
                floors.append(t)
                floor_rss.append(m)
                t, m = run([game, "--data-dir", fresh(template), "--frames", "6", *extra], env)
                starts.append(t)
                rss.append(m)
            growth[factor] = (grids, statistics.median(starts), statistics.median(rss))
            ratio = statistics.median(starts) / statistics.median(floors)
            rows.append((f"cold start to the 6th frame, catalogue {factor}x ({grids} grids), seeded data folder",
                         summary(starts, "ms", 1000), "bare window: " + summary(floors, "ms", 1000), f"{ratio:.2f}x"))
            if factor == 1:
                rows.append(("max RSS at start, catalogue 1x", summary(rss, "MB"),
                             "bare window: " + summary(floor_rss, "MB"),
                             f"+{statistics.median(rss) - statistics.median(floor_rss):.0f} MB"))

        base_grids, base_start, base_rss = growth[1]
        for factor in (3, 10):
            grids, start, rss = growth[factor]
            rows.append((f"growth {factor}x: start and RSS against 1x", f"{start / base_start:.2f}x time, {rss / base_rss:.2f}x RSS",
                         f"catalogue {grids / base_grids:.1f}x", ""))

        # Max RSS through a scripted play of one grid.
        template = seeded("play", [])
        script = os.path.join(work, "play.script")
        play_script(script, work)
        plays, floor_rss = [], []
        for _ in range(max(3, args.runs // 3)):
            floor_rss.append(run([floor, "6"], env)[1])
            plays.append(run([game, "--data-dir", fresh(template), "--script", script], env)[1])
        rows.append(("max RSS, scripted play of one grid (full catalogue)", summary(plays, "MB"),
                     "bare window: " + summary(floor_rss, "MB"),
                     f"+{statistics.median(plays) - statistics.median(floor_rss):.0f} MB"))

        print("| measure | figure (median, min-max) | floor or peer, same run | ratio |")
        print("|---|---|---|---|")
        for row in rows:
            print("| " + " | ".join(row) + " |")

        if not args.skip_db:
            bench = os.path.join(args.build, "bench", "bench_db_server")
            if os.access(bench, os.X_OK):
                print("\nsahm-db against firebase-server (bench_db_server):", flush=True)
                subprocess.run([bench, "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"], env=env)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.terminate()


if __name__ == "__main__":
    main()
