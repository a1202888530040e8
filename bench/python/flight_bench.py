"""Steps per second through the Python module against the program, on the same flight.

Each round flies the same 500-step flight (a left-hand circle, every step logged) as the program
(zorvik -nographics, a process of its own) and through the module (a Flight with a directory, so
that both write the same logs), then through the module without a directory (no logs), one after
the other, and times each whole run: start-up, world, every step, closing. Processor time (user +
system) is the figure that a busy machine disturbs least; wall time is printed beside it. Prints
each round, the medians and the module's time per step against the program's. Last, two flights
without directories one after the other against the same two on two Python threads (wall time:
how far steps run side by side; the rays' tests against the terrain take turns, see
simulator/ode_guard.h).

    ZORVIK_PROGRAM=build/zorvik PYTHONPATH=build/python /usr/bin/python3 bench/python/flight_bench.py
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import zorvik

PROGRAM = os.path.abspath(os.environ.get("ZORVIK_PROGRAM", "build/zorvik"))
FRAMES = int(os.environ.get("ZORVIK_BENCH_FRAMES", "500"))
KEYS = "0:m"
ROUNDS = int(os.environ.get("ZORVIK_BENCH_ROUNDS", "5"))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def program_run(folder):
    os.makedirs(os.path.join(folder, "data"), exist_ok=True)
    cpu, wall = children_cpu(), time.perf_counter()
    subprocess.run([PROGRAM, "-nographics", "-frames", str(FRAMES), "-keys", KEYS], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return children_cpu() - cpu, time.perf_counter() - wall


def module_run(folder):
    os.makedirs(folder, exist_ok=True)
    cpu, wall = time.process_time(), time.perf_counter()
    with zorvik.Flight(directory=folder, frames=FRAMES, keys=KEYS) as flight:
        for _ in flight.fly():
            pass
    return time.process_time() - cpu, time.perf_counter() - wall


def module_run_without_files(_):
    cpu, wall = time.process_time(), time.perf_counter()
    for _ in zorvik.Flight(frames=FRAMES, keys=KEYS).fly():
        pass
    return time.process_time() - cpu, time.perf_counter() - wall


def main():
    runs = {"program": program_run, "module": module_run, "module, no files": module_run_without_files}
    cpu_times = {name: [] for name in runs}
    with tempfile.TemporaryDirectory() as scratch:
        for round_number in range(1, ROUNDS + 1):
            for name, run in runs.items():
                cpu, wall = run(os.path.join(scratch, name.replace(", ", "-").replace(" ", "-")))
                cpu_times[name].append(cpu)
                print(f"round {round_number}, {name}: processor {cpu:.3f} s ({FRAMES / cpu:.1f} steps/s), "
                      f"wall {wall:.3f} s", flush=True)
    median = {name: statistics.median(values) for name, values in cpu_times.items()}
    print("median steps per processor second: " +
          ", ".join(f"{name} {FRAMES / m:.1f}" for name, m in median.items()))
    print(f"module / program processor time per step: {median['module'] / median['program']:.3f}; "
          f"without files: {median['module, no files'] / median['program']:.3f}")

    one_after_other, side_by_side = [], []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        module_run_without_files(None)
        module_run_without_files(None)
        one_after_other.append(time.perf_counter() - start)
        threads = [threading.Thread(target=module_run_without_files, args=(None,)) for _ in range(2)]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        side_by_side.append(time.perf_counter() - start)
    alone, together = statistics.median(one_after_other), statistics.median(side_by_side)
    print(f"two flights, wall time: one after the other {alone:.3f} s, on two threads {together:.3f} s, "
          f"ratio {alone / together:.2f}")


if __name__ == "__main__":
    sys.exit(main())
