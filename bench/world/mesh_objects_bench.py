#!/usr/bin/env python3
"""Times zorvik with 100 mesh objects of 1,000 triangles each against the default world.

Writes a UV sphere of 1,000 triangles (20 segments, 26 rings) as OBJ, an objects file placing it
on a 10 x 10 grid over the terrain, and flies the same keys without graphics twice each way:
the world's build (zorvik -frames 1, reading and placing every mesh) and a flight of FRAMES
steps. Prints wall-clock seconds and steps per second. Usage:

    python3 bench/world/mesh_objects_bench.py build/zorvik [FRAMES]
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

KEYS = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:."


def sphere_obj(segments=20, rings=26, radius=2.0):
    lines = ["v 0 0 %f" % radius, "v 0 0 %f" % -radius]
    for r in range(1, rings):
        a = math.pi * r / rings
        for s in range(segments):
            b = 2 * math.pi * s / segments
            lines.append("v %f %f %f" % (radius * math.sin(a) * math.cos(b), radius * math.sin(a) * math.sin(b),
                                         radius * math.cos(a)))
    ring = lambda r, s: 3 + (r - 1) * segments + s % segments  # noqa: E731 (1-based)
    for s in range(segments):
        lines.append("f 1 %d %d" % (ring(1, s), ring(1, s + 1)))
        lines.append("f 2 %d %d" % (ring(rings - 1, s + 1), ring(rings - 1, s)))
        for r in range(1, rings - 1):
            lines.append("f %d %d %d" % (ring(r, s), ring(r + 1, s), ring(r + 1, s + 1)))
            lines.append("f %d %d %d" % (ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)))
    return "\n".join(lines) + "\n"


def timed(zorvik, folder, frames, options):
    os.makedirs(os.path.join(folder, "data"), exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    start = time.perf_counter()
    subprocess.run([zorvik, "-nographics", "-frames", str(frames), "-keys", KEYS, "-seed", "1", *options], cwd=folder,
                   env=env, stdout=subprocess.DEVNULL, check=True, timeout=600)
    return time.perf_counter() - start


def main():
    zorvik = os.path.abspath(sys.argv[1])
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    folder = tempfile.mkdtemp(prefix="zorvik-mesh-bench-")
    try:
        with open(os.path.join(folder, "sphere.obj"), "w") as f:
            f.write(sphere_obj())
        objects = [{"mesh": "sphere.obj", "position": [-45 + 10 * i, -45 + 10 * j, 3], "kind": "building"}
                   for i in range(10) for j in range(10)]
        with open(os.path.join(folder, "objects.json"), "w") as f:
            json.dump({"objects": objects}, f)
        with_objects = ("-objects", os.path.join(folder, "objects.json"))
        for name, options in (("default world", ()), ("100 objects x 1,000 triangles", with_objects)):
            build = min(timed(zorvik, folder, 1, options) for _ in range(2))
            flight = min(timed(zorvik, folder, frames, options) for _ in range(2))
            print("%-32s start and one step %.3f s; %d frames %.2f s, %.0f steps/s" %
                  (name, build, frames, flight, (frames - 1) / (flight - build)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
