"""Steps per second through the Python module against the program, on the same flight.

Each round flies the same 500-step flight (a left-hand circle, every step logged) once as the
program (zorvik -nographics, a process of its own) and once through the module (Flight with a
directory, so that both write the same logs), alternating, and times each whole run: start-up,
world, every step, closing. A third run flies the module without a directory (no logs written).
Prints each round and the medians; the module's cost per step is the ratio of the medians.

    ZORVIK_PROGRAM=build/zorvik PYTHONPATH=build/python /usr/bin/python3 bench/python/flight_bench.py
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import zorvik

PROGRAM = os.environ.get("ZORVIK_PROGRAM", "build/zorvik")
FRAMES = int(os.environ.get("ZORVIK_BENCH_FRAMES", "500"))
KEYS = "0:m"
ROUNDS = int(os.environ.get("ZORVIK_BENCH_ROUNDS", "5"))


def program_run(folder):
    os.makedirs(os.path.join(folder, "data"), exist_ok=True)
    start = time.perf_counter()
    subprocess.run([PROGRAM, "-nographics", "-frames", str(FRAMES), "-keys", KEYS], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def module_run(folder):
    start = time.perf_counter()
    with zorvik.Flight(directory=folder, frames=FRAMES, keys=KEYS) as flight:
        for _ in flight.fly():
            pass
    return time.perf_counter() - start


def module_run_without_files(_):
    start = time.perf_counter()
    for _ in zorvik.Flight(frames=FRAMES, keys=KEYS).fly():
        pass
    return time.perf_counter() - start


def main():
    runs = {"program": program_run, "module": module_run, "module, no files": module_run_without_files}
    times = {name: [] for name in runs}
    with tempfile.TemporaryDirectory() as scratch:
        for round_number in range(1, ROUNDS + 1):
            for name, run in runs.items():
                folder = os.path.join(scratch, name.replace(", ", "-").replace(" ", "-"))
                seconds = run(folder)
                times[name].append(seconds)
                print(f"round {round_number}, {name}: {seconds:.3f} s, {FRAMES / seconds:.1f} steps/s", flush=True)
    median = {name: statistics.median(values) for name, values in times.items()}
    print("median steps per second: " + ", ".join(f"{name} {FRAMES / m:.1f}" for name, m in median.items()))
    print(f"module / program time per step: {median['module'] / median['program']:.3f}; "
          f"without files: {median['module, no files'] / median['program']:.3f}")


if __name__ == "__main__":
    sys.exit(main())
