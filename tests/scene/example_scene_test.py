"""The worked example scene flown as a user flies it (scripts/fly-example-scene.sh), its files read
back by readers we did not write: the raster by GDAL, the LAS points by the copc package, their
coordinate system by PROJ (pyproj) and gdalsrsinfo."""
import json
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np
import pyproj
from osgeo import gdal

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(TOP, "scripts", "fly-example-scene.sh")
SCENE = os.path.join(TOP, "scenes", "example")
READ_LAS = os.path.join(TOP, "tests", "export", "read_las.js")
NODE = os.environ.get("NODE", "node")
GDALSRSINFO = os.environ.get("GDALSRSINFO", "gdalsrsinfo")
CHILD_SECONDS = 400

BUILDING_CATEGORY, BUILDING_CLASS, TERRAIN_CATEGORY, GROUND_CLASS = 64, 6, 4, 2
# The pond of no-data cells, as scenes/example/make-example-scene.py makes it: its centre relative
# to the raster's centre and its radius. Every cell whose centre lies within the radius is no
# data, so no triangle reaches closer to the centre than the radius less a cell's diagonal.
POND_CENTRE, POND_RADIUS = (12.0, -12.0), 4.0


def las_wkt(path):
    """The text of the LAS file's OGC WKT record (LASF_Projection 2112), read from its bytes."""
    with open(path, "rb") as f:
        data = f.read(65536)
    header_size = struct.unpack_from("<H", data, 94)[0]
    records = struct.unpack_from("<I", data, 100)[0]
    at = header_size
    for _ in range(records):
        user = data[at + 2:at + 18].rstrip(b"\0").decode()
        record_id, length = struct.unpack_from("<HH", data, at + 18)
        if user == "LASF_Projection" and record_id == 2112:
            return data[at + 54:at + 54 + length].rstrip(b"\0").decode()
        at += 54 + length
    return None


class ExampleSceneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zorvik-example-scene-")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        cls.result = subprocess.run([SCRIPT, cls.folder], env=env, capture_output=True, text=True, timeout=CHILD_SECONDS)
        raster = gdal.Open(os.path.join(SCENE, "terrain.tif"))
        west, size_x, _, north, _, size_y = raster.GetGeoTransform()
        cls.centre = (west + size_x * raster.RasterXSize / 2, north + size_y * raster.RasterYSize / 2)
        cls.raster_wkt = raster.GetProjection()
        # The scan log: returns by category, and the identifiers of what was hit.
        cls.returns, cls.hit = {}, {}
        if cls.result.returncode == 0:
            with open(os.path.join(cls.folder, "data", "lasercasts.txt")) as log:
                for line in log:
                    fields = line.split("\t")
                    category = int(fields[4])
                    cls.returns[category] = cls.returns.get(category, 0) + 1
                    cls.hit.setdefault(category, set()).add(int(fields[5]))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)

    def read_las(self):
        # Every point is counted by class; every second one is listed.
        out = subprocess.run([NODE, READ_LAS, os.path.join(self.folder, "export", "points.las"), "2"], capture_output=True,
                             text=True, timeout=CHILD_SECONDS, check=True)
        return json.loads(out.stdout)

    def test_the_script_names_every_file_it_made(self):
        for name in ("terrain.txt", "objects.txt", "run.json", "data/movements.txt", "data/lasercasts.txt",
                     "export/flight.png", "export/points.las", "export/points.ply", "export/world.ply"):
            path = os.path.join(self.folder, name)
            self.assertTrue(os.path.isfile(path), name)
            self.assertIn(path, self.result.stdout)

    def test_rays_hit_both_buildings(self):
        ids = sorted(self.hit.get(BUILDING_CATEGORY, ()))
        self.assertEqual(len(ids), 2, f"the buildings' identifiers among the returns: {ids}")

    def test_las_points_lie_on_the_rasters_ground_in_its_coordinate_system(self):
        las = self.read_las()
        classes = {int(c): n for c, n in las["classes"].items()}
        self.assertGreater(classes.get(BUILDING_CLASS, 0), 0, classes)
        self.assertEqual(classes.get(BUILDING_CLASS, 0), self.returns.get(BUILDING_CATEGORY, 0), classes)
        self.assertEqual(classes.get(GROUND_CLASS, 0), self.returns.get(TERRAIN_CATEGORY, 0), classes)
        points = np.array([p[1:5] for p in las["points"]])
        ground = points[points[:, 3] == GROUND_CLASS]
        # The offset is added back: the points lie within the raster's extent, 60 m a side.
        self.assertTrue(np.all(np.abs(ground[:, 0] - self.centre[0]) <= 30), "easting outside the raster")
        self.assertTrue(np.all(np.abs(ground[:, 1] - self.centre[1]) <= 30), "northing outside the raster")
        # Rays pass through the pond of no-data cells: no ground there.
        pond = (self.centre[0] + POND_CENTRE[0], self.centre[1] + POND_CENTRE[1])
        nearest = np.min(np.hypot(ground[:, 0] - pond[0], ground[:, 1] - pond[1]))
        self.assertGreater(nearest, POND_RADIUS - math.sqrt(2), "a ground return inside the pond")

    def test_proj_and_gdal_read_the_rasters_coordinate_system(self):
        wkt = las_wkt(os.path.join(self.folder, "export", "points.las"))
        self.assertIsNotNone(wkt)
        crs = pyproj.CRS.from_wkt(wkt)
        self.assertTrue(crs.equals(pyproj.CRS.from_wkt(self.raster_wkt), ignore_axis_order=True), crs.name)
        self.assertEqual(crs.to_epsg(), 25832)
        with tempfile.NamedTemporaryFile("w", suffix=".wkt") as f:
            f.write(wkt)
            f.flush()
            out = subprocess.run([GDALSRSINFO, "-o", "epsg", f.name], capture_output=True, text=True,
                                 timeout=CHILD_SECONDS, check=True)
        self.assertIn("EPSG:25832", out.stdout)


if __name__ == "__main__":
    unittest.main()
