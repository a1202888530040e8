"""Real flights of the real zorvik for the export tests, and the points their logs describe.

The expected points are computed here from the logs alone, as the README's worked example does:
the ray's direction (cos el cos az, cos el sin az, sin el) turned by the logged heading about +z,
times the range, added to the logged position.
"""
import os
import subprocess
import tempfile

import numpy as np

# Every child runs under a time limit, so a fault fails the test instead of hanging it.
CHILD_SECONDS = 120

# Backward low over the ground, a turn, forward between trees and rocks, a climb: nearly every step
# is logged and every class of object is hit.
FLIGHT = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:."
CATEGORY_TO_LAS = {4: 2, 16: 5, 8: 64, 32: 65, 0: 66}
# Each kind's reflectance in the intensity model.
REFLECTANCE = {4: 0.25, 8: 0.15, 16: 0.45, 32: 0.35}


def fly(zorvik, frames=120, keys=FLIGHT, options=()):
    """Flies zorvik without graphics in a new folder with data/; returns the folder."""
    run = tempfile.mkdtemp(prefix="zorvik-export-test-")
    os.mkdir(os.path.join(run, "data"))
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    subprocess.run([zorvik, "-nographics", "-frames", str(frames), "-keys", keys, *options], cwd=run, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, timeout=CHILD_SECONDS)
    return run


def export(exporter, run, out, *options):
    result = subprocess.run([exporter, *options, run, out], capture_output=True, text=True,
                            timeout=CHILD_SECONDS)
    if result.returncode != 0:
        raise AssertionError(f"zorvik-export failed ({result.returncode}): {result.stderr}")
    return result


def read_logs(run):
    """The logs as arrays: poses (time, x, y, z, heading) and scans (time, az, el, range, cat, id)."""
    moves = np.loadtxt(os.path.join(run, "data", "movements.txt"), delimiter="\t", ndmin=2)
    scans = np.loadtxt(os.path.join(run, "data", "lasercasts.txt"), delimiter="\t", ndmin=2)
    poses = moves[:, [0, 5, 6, 7, 8]]
    return poses, scans


def expected_points(run, keep_misses=False):
    """Per kept scan line, in log order: x, y, z and the line's time, range, category, identifier,
    azimuth index, elevation index and the ray direction's part towards the helicopter's left."""
    poses, scans = read_logs(run)
    time = scans[:, 0].astype(int)
    az, el, rng = scans[:, 1], scans[:, 2], scans[:, 3]
    category, ident = scans[:, 4].astype(int), scans[:, 5].astype(int)
    line_in_step = np.arange(len(scans)) % 2592
    pose = poses[time]
    assert np.all(pose[:, 0] == time), "movement lines out of step with scan lines"
    d = np.stack([np.cos(el) * np.cos(az), np.cos(el) * np.sin(az), np.sin(el)], axis=1)
    c, s = np.cos(pose[:, 4]), np.sin(pose[:, 4])
    w = np.stack([c * d[:, 0] - s * d[:, 1], s * d[:, 0] + c * d[:, 1], d[:, 2]], axis=1)
    xyz = pose[:, 1:4] + rng[:, None] * w
    keep = np.ones(len(scans), bool) if keep_misses else category != 0
    return {
        "xyz": xyz[keep], "time": time[keep], "range": rng[keep], "category": category[keep],
        "object_id": ident[keep], "azimuth_index": line_in_step[keep] // 36,
        "elevation_index": line_in_step[keep] % 36, "left": d[keep, 1],
    }
