#!/usr/bin/env python3
"""How long a newcomer who taps once a second lasts in the first run.

Runs `pelmora --headless` from empty settings (a fresh install: level 1, every hint still
to come) with a tap every PERIOD frames, for each seed, and prints the frame of the first
death (the first `request_game_over`, or the game-over state if that comes first) with
its cause, then the median, the range and how many seeds survive SURVIVE frames.

    python3 tools/steady-tapper.py [--binary build/release/pelmora] [--seeds 1-20]
                                   [--frames 3600] [--period 60] [--survive 900]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def first_death(report):
    """Frame and cause of the first death: the head left the view, a block at least the
    live count, or (neither) an obstacle."""
    events = report.get("events", [])
    for e in events:
        if e.get("kind") == "request_game_over" or (e.get("kind") == "state" and e.get("state") == "game_over"):
            frame = e["frame"]
            same = [o for o in events if o.get("frame") == frame]
            if any(o.get("kind") == "request_game_over" and o.get("outside_view") for o in same):
                return frame, "left the view"
            if any(o.get("kind") == "block_hit" for o in same):
                return frame, "block"
            return frame, "obstacle"
    return None, ""


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(root, "build", "release", "pelmora"))
    ap.add_argument("--seeds", default="1-20")
    ap.add_argument("--frames", type=int, default=3600)
    ap.add_argument("--period", type=int, default=60)
    ap.add_argument("--survive", type=int, default=900)
    args = ap.parse_args()
    lo, _, hi = args.seeds.partition("-")
    seeds = range(int(lo), int(hi or lo) + 1)

    with tempfile.TemporaryDirectory() as tmp:
        taps = os.path.join(tmp, "taps.json")
        with open(taps, "w") as f:
            events = [{"frame": f, "type": "tap"} for f in range(args.period, args.frames, args.period)]
            json.dump({"events": events}, f)
        deaths = []
        print("| seed | first death (frame) | cause |")
        print("|---:|---:|---|")
        for seed in seeds:
            out = subprocess.run([args.binary, "--headless", "--frames", str(args.frames), "--seed", str(seed),
                                  "--input", taps], capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit(f"seed {seed}: exit {out.returncode}: {out.stderr.strip()}")
            frame, cause = first_death(json.loads(out.stdout))
            deaths.append(frame if frame is not None else args.frames)
            print(f"| {seed} | {frame if frame is not None else f'none in {args.frames}'} | {cause} |")
    survived = sum(1 for d in deaths if d >= args.survive)
    print(f"\nmedian {statistics.median(deaths):g}, min {min(deaths)}, max {max(deaths)} "
          f"(runs without a death count as {args.frames}); {survived} of {len(deaths)} survive {args.survive} frames")


if __name__ == "__main__":
    main()
