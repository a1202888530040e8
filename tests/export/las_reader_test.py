"""points.las as an independent LAS 1.4 reader (the copc package from the npm registry, run by
read_las.js) reads it, compared with a real flight's logs: header, counts, bounds, classes, GPS
times, object_id and coordinates to the file's scale."""
import json
import os
import shutil
import subprocess
import unittest

import numpy as np

import run_fixture

ZORVIK = os.environ["ZORVIK"]
EXPORTER = os.environ["ZORVIK_EXPORT"]
NODE = os.environ.get("NODE", "node")
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_las.js")


def read_las(path):
    result = subprocess.run([NODE, READER, path], capture_output=True, text=True,
                            timeout=run_fixture.CHILD_SECONDS)
    if result.returncode != 0:
        raise AssertionError("read_las.js failed: " + result.stderr)
    return json.loads(result.stdout)


class LasReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_dir = run_fixture.fly(ZORVIK)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.run_dir, ignore_errors=True)

    def export_and_read(self, *options, keep_misses=False):
        out = os.path.join(self.run_dir, "out-" + "-".join(o.strip("-") for o in options))
        run_fixture.export(EXPORTER, self.run_dir, out, "--only", "las", *options)
        return read_las(os.path.join(out, "points.las")), run_fixture.expected_points(self.run_dir, keep_misses)

    def check_points_match_logs(self, las, e):
        points = np.array(las["points"])
        self.assertEqual(len(points), len(e["xyz"]))
        # Coordinates to the file's scale of 0.001 (half a step of rounding, and the logs' own).
        np.testing.assert_allclose(points[:, 1:4], e["xyz"], atol=0.0005 + 1e-6)
        classes = np.vectorize(run_fixture.CATEGORY_TO_LAS.get)(e["category"])
        np.testing.assert_array_equal(points[:, 4], classes)
        np.testing.assert_array_equal(points[:, 5], e["time"])
        np.testing.assert_array_equal(points[:, 6], e["object_id"])
        # Scan angle from nadir, 5 degrees a row up: negative to the left of the heading, positive
        # to the right and in the vertical plane of the heading (the LAS 1.4 sense).
        side = np.where(e["left"] > 1e-6, -1.0, 1.0)
        np.testing.assert_allclose(points[:, 7], side * e["elevation_index"] * 5.0, atol=0.007)
        self.assertTrue(np.any(points[:, 7] < -1) and np.any(points[:, 7] > 1), "rays on both sides")
        # Intensity: within each kind's reflectance (the model itself: intensity_program_test).
        for category, reflectance in run_fixture.REFLECTANCE.items():
            self.assertLessEqual(points[e["category"] == category, 8].max(), round(65535 * reflectance))

    def test_header_and_every_point_agree_with_the_logs(self):
        las, e = self.export_and_read()
        self.assertEqual(las["version"], "1.4")
        self.assertEqual(las["pointDataRecordFormat"], 6)
        self.assertEqual(las["pointDataRecordLength"], 34)
        self.assertEqual(las["pointCount"], len(e["xyz"]))
        self.assertEqual(las["viewPointCount"], len(e["xyz"]))
        self.assertEqual(las["pointCountByReturn"][0], len(e["xyz"]))
        self.assertEqual(sum(las["pointCountByReturn"][1:]), 0)
        self.assertEqual(las["legacyPointCount"], 0)
        self.assertTrue(las["returnsOk"], "every point is return 1 of 1")
        self.assertEqual(las["globalEncoding"] & 16, 16, "WKT bit")
        self.assertIn("ENGCRS", las["wkt"])
        self.assertEqual(las["scale"], [0.001, 0.001, 0.001])
        self.assertEqual(las["extraBytes"], [{"name": "object_id", "type": "signed", "length": 4}])
        points = np.array(las["points"])
        # The header's bounds are those of the stored points.
        np.testing.assert_allclose(las["min"], points[:, 1:4].min(axis=0), atol=1e-9)
        np.testing.assert_allclose(las["max"], points[:, 1:4].max(axis=0), atol=1e-9)
        np.testing.assert_allclose(las["min"], e["xyz"].min(axis=0), atol=0.0006)
        np.testing.assert_allclose(las["max"], e["xyz"].max(axis=0), atol=0.0006)
        expected_classes = {str(run_fixture.CATEGORY_TO_LAS[c]): int(n)
                            for c, n in zip(*np.unique(e["category"], return_counts=True))}
        self.assertEqual(las["classes"], expected_classes)
        self.assertEqual(set(las["classes"]), {"2", "5", "64", "65"})
        self.check_points_match_logs(las, e)

    def test_misses_kept_on_request_lie_at_the_rays_full_length(self):
        las, e = self.export_and_read("--keep-misses", keep_misses=True)
        self.assertIn("66", las["classes"])
        self.check_points_match_logs(las, e)
        self.assertTrue(np.all(e["range"][e["category"] == 0] == 16.0))

    def test_a_step_range_thinned_to_every_third_step(self):
        las, e = self.export_and_read("--steps", "10:40", "--every", "3")
        kept = (e["time"] >= 10) & (e["time"] <= 40) & ((e["time"] - 10) % 3 == 0)
        self.assertEqual(sorted(set(np.array(las["points"])[:, 5].astype(int))), list(range(10, 41, 3)))
        self.check_points_match_logs(las, {k: v[kept] for k, v in e.items()})


class NoisyFlightTest(unittest.TestCase):
    def test_a_flight_with_range_noise_and_dropout_agrees_with_its_logs(self):
        run = run_fixture.fly(ZORVIK, frames=60, options=["-seed", "9", "-range-noise", "0.05", "-dropout", "0.2"])
        try:
            out = os.path.join(run, "out")
            run_fixture.export(EXPORTER, run, out, "--only", "las,world")
            las = read_las(os.path.join(out, "points.las"))
            e = run_fixture.expected_points(run)
            self.assertEqual(las["pointCount"], len(e["xyz"]))
            points = np.array(las["points"])
            np.testing.assert_allclose(points[:, 1:4], e["xyz"], atol=0.0005 + 1e-6)
            np.testing.assert_array_equal(points[:, 6], e["object_id"])
        finally:
            shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
