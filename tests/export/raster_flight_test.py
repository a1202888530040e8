"""Flights of the real zorvik over rasters made here with GDAL's Python bindings (a GeoTIFF in UTM
with a no-data patch) or written as text (an ESRI ASCII grid): run.json's offset and coordinate
system as PROJ reads them, every terrain return on the raster's surface by the split rule, none
where a triangle would touch a no-data cell; -start; the exported clouds, trajectory and world mesh
in the raster's own coordinates and coordinate system, read back by the copc package, PROJ, GDAL
and Open3D; and unusable rasters refused before anything is written."""
import json
import math
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
import open3d as o3d
import pyproj
from osgeo import gdal, osr

import run_fixture
from las_crs_test import las_header_and_wkt
from las_reader_test import read_las

ZORVIK = os.environ["ZORVIK"]
EXPORTER = os.environ["ZORVIK_EXPORT"]
GDALSRSINFO = os.environ.get("GDALSRSINFO", "gdalsrsinfo")
NO_DATA = -9999.0
gdal.UseExceptions()


def heights(lines, columns):
    """A smooth hill on a slope, northernmost line first."""
    r, c = np.mgrid[0:lines, 0:columns]
    z = 100 + 0.2 * c + 0.1 * r + 3 * np.exp(-((c - columns / 2) ** 2 + (r - lines / 2) ** 2) / 40)
    # Multiples of 1/64: exact in float32 and in six decimals, so both files hold the same heights.
    return (np.round(z * 64) / 64).astype("float32")


def write_geotiff(path, z, origin, cell, epsg):
    dataset = gdal.GetDriverByName("GTiff").Create(path, z.shape[1], z.shape[0], 1, gdal.GDT_Float32)
    dataset.SetGeoTransform((origin[0], cell, 0, origin[1], 0, -cell))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    dataset.SetProjection(srs.ExportToWkt())
    band = dataset.GetRasterBand(1)
    band.SetNoDataValue(NO_DATA)
    band.WriteArray(z)
    dataset = None


def write_ascii_grid(path, z, lower_left, cell):
    with open(path, "w") as f:
        f.write(f"ncols {z.shape[1]}\nnrows {z.shape[0]}\nxllcorner {lower_left[0]}\nyllcorner {lower_left[1]}\n"
                f"cellsize {cell}\nNODATA_value {NO_DATA:g}\n")
        for line in z:
            f.write(" ".join(f"{v:.6f}" for v in line) + "\n")


def surface(z, cell, x, y):
    """The height of the terrain mesh at (x, y) in the simulator's frame, or None where the cell has
    no triangle there (a corner is no-data or (x, y) is off the raster)."""
    lines, columns = z.shape
    # Grid rows run along x (raster columns), grid columns along y (raster lines from the south).
    gx = x / cell + columns / 2 - 0.5
    gy = y / cell + lines / 2 - 0.5
    i, j = int(math.floor(gx)), int(math.floor(gy))
    if not (0 <= i < columns - 1 and 0 <= j < lines - 1):
        return None
    u, v = gx - i, gy - j
    zz = lambda a, b: float(z[lines - 1 - (j + b), i + a])
    corners = [zz(0, 0), zz(1, 0), zz(0, 1), zz(1, 1)]
    if NO_DATA in corners:
        return None
    z00, z10, z01, z11 = corners
    if (i + j) % 2 == 0:
        if v >= u:
            return z00 + u * (z11 - z01) + v * (z01 - z00)
        return z00 + u * (z10 - z00) + v * (z11 - z10)
    if u + v <= 1:
        return z00 + u * (z10 - z00) + v * (z01 - z00)
    return z11 + (1 - u) * (z01 - z11) + (1 - v) * (z10 - z11)


class RasterFlightTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zorvik-raster-test-")
        z = heights(31, 41)
        z[12:15, 8:11] = NO_DATA  # a hole west of the centre, under the flight
        cls.z, cls.cell = z, 2.0
        cls.tif = os.path.join(cls.folder, "dem.tif")
        write_geotiff(cls.tif, z, (500000.0, 5000062.0), 2.0, 32633)
        cls.asc = os.path.join(cls.folder, "dem.asc")
        write_ascii_grid(cls.asc, z, (1000.0, 2000.0), 2.0)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def fly(self, raster, *options):
        run = run_fixture.fly(ZORVIK, frames=60, options=("-terrain", raster, *options))
        self.addCleanup(shutil.rmtree, run, True)
        with open(os.path.join(run, "run.json")) as f:
            return run, json.load(f)

    def test_returns_lie_on_the_rasters_surface_and_run_json_says_where_it_lies(self):
        cases = [
            # raster, offset, EPSG of its coordinate system (None: it has none)
            (self.tif, [500041.0, 5000031.0, 0.0], 32633),
            (self.asc, [1041.0, 2031.0, 0.0], None),
        ]
        for raster, offset, epsg in cases:
            with self.subTest(raster=os.path.basename(raster)):
                run, record = self.fly(raster)
                self.assertEqual(record["terrain"]["file"], raster)
                self.assertEqual(record["terrain"]["offset"], offset)
                if epsg is None:
                    self.assertNotIn("crs_wkt", record["terrain"])
                else:
                    self.assertEqual(pyproj.CRS.from_wkt(record["terrain"]["crs_wkt"]).to_epsg(), epsg)
                self.assertEqual(record["trees"], 0)
                self.assertEqual(record["rocks"], 0)
                # Above the centre, 4.5 over the highest vertex within 5 of it.
                lines, columns = self.z.shape
                near = [self.z[r, c] for r in range(lines) for c in range(columns)
                        if self.z[r, c] != NO_DATA and
                        math.hypot((c + 0.5 - columns / 2) * self.cell, (lines / 2 - r - 0.5) * self.cell) <= 5]
                self.assertAlmostEqual(record["start"][2], float(max(near)) + 4.5, places=9)
                with open(os.path.join(run, "terrain.txt")) as f:
                    self.assertEqual(sum(1 for _ in f), lines * columns)
                points = run_fixture.expected_points(run)
                terrain = points["category"] == 4
                self.assertGreater(terrain.sum(), 1000)
                for x, y, zp in points["xyz"][terrain]:
                    h = surface(self.z, self.cell, x, y)
                    self.assertIsNotNone(h, f"a return at ({x}, {y}) where there is no triangle")
                    self.assertAlmostEqual(zp, h, delta=1e-4, msg=f"at ({x}, {y})")

    def test_start_places_the_helicopter_with_its_heading(self):
        run, record = self.fly(self.asc, "-start", "-10,6,120,90")
        self.assertEqual(record["start"], [-10, 6, 120, 90])
        poses, _ = run_fixture.read_logs(run)
        self.assertEqual(list(poses[0, 1:4]), [-10, 6, 120])
        self.assertAlmostEqual(poses[0, 4], math.pi / 2, places=5)
        # A start under the ground rises out of it, saying so.
        run = tempfile.mkdtemp(prefix="zorvik-raster-start-")
        self.addCleanup(shutil.rmtree, run, True)
        os.mkdir(os.path.join(run, "data"))
        result = subprocess.run([ZORVIK, "-nographics", "-frames", "3", "-terrain", self.asc, "-start", "0,0,50"],
                                cwd=run, capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("zorvik: the helicopter at (0, 0, 50) would touch the world; it starts at height", result.stderr)
        with open(os.path.join(run, "run.json")) as f:
            risen = json.load(f)["start"]
        self.assertGreater(risen[2], surface(self.z, self.cell, 0, 0) + 0.3)
        self.assertLess(risen[2], surface(self.z, self.cell, 0, 0) + 1.0)
        # Exported, the trajectory starts there in the raster's coordinates (its lower-left corner
        # 1000, 2000, its centre 41, 31 from it); this raster has no coordinate system, so
        # points.las names the simulator's frame.
        out = os.path.join(run, "out")
        run_fixture.export(EXPORTER, run, out, "--only", "trajectory,las")
        with open(os.path.join(out, "trajectory.txt")) as f:
            first = f.readlines()[1].split()
        self.assertEqual(first[:4], ["0", "1041.000000", "2031.000000", f"{risen[2]:f}"])
        self.assertIn("ENGCRS", las_header_and_wkt(os.path.join(out, "points.las"))[1])

    def test_a_start_far_out_over_the_generated_world_is_exported(self):
        # -start takes coordinates up to 1000 with any world; the exporter's reach of the poses
        # grows with the start instead of refusing a flight that zorvik flew.
        run = run_fixture.fly(ZORVIK, frames=10, options=("-start", "900,-700,400"))
        self.addCleanup(shutil.rmtree, run, True)
        out = os.path.join(run, "out")
        run_fixture.export(EXPORTER, run, out, "--only", "trajectory")
        with open(os.path.join(out, "trajectory.txt")) as f:
            first = f.readlines()[1].split()
        self.assertEqual(first[1:4], ["900.000000", "-700.000000", "400.000000"])

    def test_exported_outputs_lie_in_the_rasters_coordinates_and_coordinate_system(self):
        # A UTM raster (EPSG:32633, its centre at 500041, 5000031) with a no-data patch under the
        # flight, and trees and rocks on it, as the exporter rebuilds them.
        run, record = self.fly(self.tif, "-trees", "4", "-rocks", "3", "-seed", "7")
        offset = np.array(record["terrain"]["offset"])
        out = os.path.join(run, "out")
        run_fixture.export(EXPORTER, run, out)
        expected = run_fixture.expected_points(run)
        self.assertGreater(len(expected["xyz"]), 1000)

        # points.las read back with the copc reader: pose + range x direction + offset, to the
        # file's 0.001 (half a step of rounding and the logs' six decimals).
        las = read_las(os.path.join(out, "points.las"))
        points = np.array(las["points"])
        self.assertEqual(len(points), len(expected["xyz"]))
        np.testing.assert_allclose(points[:, 1:4], expected["xyz"] + offset, rtol=0, atol=0.0005 + 1e-6)
        np.testing.assert_array_equal(points[:, 6], expected["object_id"])
        self.assertEqual(las["scale"], [0.001, 0.001, 0.001])
        # Whole-metre offsets near the cloud, so 32-bit numbers at 0.001 hold every point.
        for a in range(3):
            self.assertEqual(las["offset"][a], round(las["offset"][a]))
            self.assertLess(abs(las["offset"][a] - points[:, 1 + a].mean()), 1000)
        # Every terrain return faces the rays: the intensity model worked on the raster's triangles.
        terrain = expected["category"] == 4
        self.assertGreater(np.mean(points[terrain, 8] > 0), 0.99)

        # Its coordinate system, as PROJ and GDAL read the LAS's own record, is the raster's.
        _, wkt = las_header_and_wkt(os.path.join(out, "points.las"))
        self.assertEqual(wkt, record["terrain"]["crs_wkt"])
        self.assertEqual(pyproj.CRS.from_wkt(wkt).to_epsg(), 32633)
        result = subprocess.run([GDALSRSINFO, "-o", "epsg", wkt], capture_output=True, text=True,
                                timeout=run_fixture.CHILD_SECONDS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "EPSG:32633")

        # points.ply and trajectory.txt in the same coordinates.
        cloud = o3d.t.io.read_point_cloud(os.path.join(out, "points.ply"))
        np.testing.assert_allclose(cloud.point["positions"].numpy(), expected["xyz"] + offset, rtol=0, atol=1e-6)
        poses, _ = run_fixture.read_logs(run)
        trajectory = np.loadtxt(os.path.join(out, "trajectory.txt"), comments="#", ndmin=2)
        np.testing.assert_allclose(trajectory[:, 1:4], poses[:, 1:4] + offset, rtol=0, atol=1e-6)

        # flight.png: the top view is the raster's extent, 80 x 60 units at 10 pixels a unit from
        # pixel (20, 56); the no-data patch (around (-22, 4)) shows the background, the terrain
        # beside it its shading.
        picture = np.asarray(o3d.io.read_image(os.path.join(out, "flight.png")))
        pixel = lambda x, y: list(picture[int(56 + (30 - y) * 10), int(20 + (x + 40) * 10)])
        self.assertEqual(pixel(-22, 4), [24, 26, 30])
        self.assertNotEqual(pixel(-22, 12), [24, 26, 30])
        self.assertNotEqual(pixel(20, -20), [24, 26, 30])

        # world.ply read by Open3D: every raster cell centre in the raster's coordinates, and the
        # raster's triangles by the split rule, those touching a no-data cell left out.
        mesh = o3d.t.io.read_triangle_mesh(os.path.join(out, "world.ply"))
        vertices = mesh.vertex["positions"].numpy()
        triangles = mesh.triangle["indices"].numpy()
        lines, columns = self.z.shape
        terrain_faces = []
        for i in range(columns - 1):
            for j in range(lines - 1):
                v = lambda a, b: (i + a) * lines + j + b  # terrain.txt's order: grid row i, column j
                cell = ([v(0, 0), v(1, 1), v(0, 1)], [v(0, 0), v(1, 0), v(1, 1)]) if (i + j) % 2 == 0 else \
                       ([v(0, 0), v(1, 0), v(0, 1)], [v(0, 1), v(1, 0), v(1, 1)])
                for t in cell:
                    if all(self.z[lines - 1 - k % lines, k // lines] != NO_DATA for k in t):
                        terrain_faces.append(t)
        self.assertLess(len(terrain_faces), 2 * (lines - 1) * (columns - 1), "the hole takes triangles away")
        np.testing.assert_array_equal(triangles[:len(terrain_faces)], np.array(terrain_faces))
        # The faces after the terrain's are the trees' and rocks' capsules, none of them a terrain vertex.
        self.assertTrue(np.all(triangles[len(terrain_faces):] >= lines * columns))
        for k in (0, lines - 1, lines * columns - 1):
            i, j = k // lines, k % lines
            centre = [500000 + (i + 0.5) * self.cell, 5000062 - (lines - 1 - j + 0.5) * self.cell]
            np.testing.assert_allclose(vertices[k, :2], centre, rtol=0, atol=1e-6)
            self.assertAlmostEqual(vertices[k, 2], float(self.z[lines - 1 - j, i]), places=5)

    def test_the_exporter_takes_a_high_rasters_run_and_refuses_one_whose_files_do_not_hold_together(self):
        # Heights near 2100: the poses lie far above where the generated world's flights reach.
        high = os.path.join(self.folder, "high.asc")
        write_ascii_grid(high, np.where(self.z == NO_DATA, NO_DATA, self.z + 2000), (1000.0, 2000.0), 2.0)
        run, _ = self.fly(high)
        run_fixture.export(EXPORTER, run, os.path.join(run, "out"), "--only", "trajectory,world")

        def edit(name, change):
            def apply(folder):
                path = os.path.join(folder, name)
                with open(path) as f:
                    text = f.read()
                with open(path, "w") as f:
                    f.write(change(text))
            return apply

        def json_edit(change):
            def apply(text):
                record = json.loads(text)
                change(record["terrain"])
                return json.dumps(record)
            return apply

        def line_edit(number, change):
            def apply(text):
                lines = text.split("\n")
                lines[number - 1] = change(lines[number - 1])
                return "\n".join(lines)
            return apply

        lines, _ = self.z.shape
        cases = [
            ("an unknown key", edit("run.json", json_edit(lambda t: t.update(extra=1))),
             'run.json: "terrain": unknown key "extra"'),
            ("an offset of two numbers", edit("run.json", json_edit(lambda t: t.update(offset=[1, 2]))),
             'run.json: "terrain": "offset" must be [x, y, z]'),
            ("a coordinate system that is no text", edit("run.json", json_edit(lambda t: t.update(crs_wkt=5))),
             'run.json: "terrain": "crs_wkt" must be'),
            # A line of row 0 gone: the rows are one shorter, and column 4 of row 1 lies elsewhere.
            ("a row's line missing", edit("terrain.txt", lambda t: "\n".join(l for k, l in enumerate(t.split("\n"))
                                                                             if k != 4)),
             f"terrain.txt line {lines - 1 + 5}, field 2 (y): the vertex of column 4 has y"),
            ("a height that is not a number", edit("terrain.txt", line_edit(3, lambda l: l.rsplit(" ", 1)[0] + " nan")),
             'terrain.txt line 3, field 3 (height): "nan" is not a number'),
            ("no-data misspelt", edit("terrain.txt", line_edit(3, lambda l: l.rsplit(" ", 1)[0] + " None")),
             'terrain.txt line 3, field 3 (height): "None" is not a number'),
            ("a pose far beyond the raster", edit("data/movements.txt", line_edit(2, lambda l: "\t".join(
                v if k != 5 else "5000.000000" for k, v in enumerate(l.split("\t"))))),
             "data/movements.txt line 2, field 6 (x): 5000.000000 lies farther out than zorvik flies by time 1"),
        ]
        for name, change, says in cases:
            with self.subTest(name):
                copy = tempfile.mkdtemp(prefix="zorvik-raster-bad-")
                self.addCleanup(shutil.rmtree, copy, True)
                shutil.copytree(run, copy, dirs_exist_ok=True, ignore=shutil.ignore_patterns("out"))
                change(copy)
                result = subprocess.run([EXPORTER, copy, os.path.join(copy, "out")], capture_output=True, text=True,
                                        timeout=run_fixture.CHILD_SECONDS)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(says, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(copy, "out")))

    def test_unusable_rasters_are_refused_before_anything_is_written(self):
        with open(os.path.join(self.folder, "text.asc"), "w") as f:
            f.write("not a raster\n")
        small = os.path.join(self.folder, "small.asc")
        write_ascii_grid(small, np.array([[1, 2, 3, 4], [5, NO_DATA, 7, 8], [9, 10, 11, 12]]), (0, 0), 1.0)
        cases = [
            (["-terrain", os.path.join(self.folder, "absent.tif")], "absent.tif: cannot read the raster"),
            (["-terrain", os.path.join(self.folder, "text.asc")], "text.asc: cannot read the raster"),
            (["-terrain", small, "-trees", "6", "-rocks", "6"], "do not fit on its 11 vertices with heights"),
            (["-start", "1,2"], "-start: \"1,2\" is not X,Y,Z"),
            (["-start", "1,2,3,200"], "HEADING in degrees within +-180"),
        ]
        for options, says in cases:
            with self.subTest(options=options):
                run = tempfile.mkdtemp(prefix="zorvik-raster-refusal-")
                self.addCleanup(shutil.rmtree, run, True)
                os.mkdir(os.path.join(run, "data"))
                result = subprocess.run([ZORVIK, "-nographics", "-frames", "5", *options], cwd=run,
                                        capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(says, result.stderr)
                self.assertEqual(sorted(os.listdir(run)), ["data"])
                self.assertEqual(os.listdir(os.path.join(run, "data")), [])


if __name__ == "__main__":
    unittest.main()
