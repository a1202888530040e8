"""points.ply and world.ply as Open3D (tensor API, which keeps custom properties) and PCL's
command-line tools read them, compared with a real flight's logs and world files."""
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
import open3d as o3d

import run_fixture

ZORVIK = os.environ["ZORVIK"]
EXPORTER = os.environ["ZORVIK_EXPORT"]


class PlyReadersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_dir = run_fixture.fly(ZORVIK)
        cls.out = os.path.join(cls.run_dir, "out")
        run_fixture.export(EXPORTER, cls.run_dir, cls.out)
        cls.expected = run_fixture.expected_points(cls.run_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.run_dir, ignore_errors=True)

    def test_open3d_reads_every_point_with_its_properties_as_the_logs_give_them(self):
        cloud = o3d.t.io.read_point_cloud(os.path.join(self.out, "points.ply"))
        e = self.expected
        positions = cloud.point["positions"].numpy()
        self.assertEqual(len(positions), len(e["xyz"]))
        self.assertEqual(cloud.point["positions"].dtype, o3d.core.float64)
        # The README's worked example, computed here from the logged six-decimal values.
        np.testing.assert_allclose(positions, e["xyz"], atol=2e-6)
        for name in ("time", "range", "category", "object_id", "azimuth_index", "elevation_index"):
            np.testing.assert_allclose(cloud.point[name].numpy().ravel(), e[name], atol=1e-9, err_msg=name)
        self.assertEqual(cloud.point["object_id"].dtype, o3d.core.int32)
        self.assertEqual(cloud.point["category"].dtype, o3d.core.uint8)
        # Intensity, the last property: within what each kind's reflectance allows, and never 0 for
        # all of a kind (the model's values are checked against the world in intensity_program_test).
        intensity = cloud.point["intensity"].numpy().ravel()
        self.assertEqual(cloud.point["intensity"].dtype, o3d.core.uint16)
        for category, reflectance in run_fixture.REFLECTANCE.items():
            of_kind = intensity[e["category"] == category]
            self.assertLessEqual(of_kind.max(), round(65535 * reflectance), category)
            self.assertGreater(of_kind.mean(), 0, category)
        # A flight low over the ground hits every kind of object.
        self.assertEqual(set(np.unique(e["category"])), {4, 8, 16, 32})

    def test_open3d_reads_the_world_mesh_with_the_terrain_first(self):
        mesh = o3d.t.io.read_triangle_mesh(os.path.join(self.out, "world.ply"))
        vertices = mesh.vertex["positions"].numpy()
        triangles = mesh.triangle["indices"].numpy()
        terrain = np.loadtxt(os.path.join(self.run_dir, "terrain.txt"))
        np.testing.assert_allclose(vertices[:1089], terrain, atol=1e-5)
        # 2048 terrain triangles, then 350 capsules of 32 x 8 x 4 triangles each.
        self.assertEqual(len(triangles), 2048 + 350 * 1024)
        self.assertEqual(triangles.max(), len(vertices) - 1)
        # Cell (0, 0) splits along (0, 0)-(1, 1), counter-clockwise from above.
        self.assertEqual(triangles[0].tolist(), [0, 34, 1])

    def test_pcl_converts_points_ply_keeping_every_field(self):
        pcd = os.path.join(self.run_dir, "points.pcd")
        result = subprocess.run(["pcl_ply2pcd", "-format", "0", os.path.join(self.out, "points.ply"), pcd],
                                capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(pcd) as f:
            header = [next(f) for _ in range(11)]
            rows = np.loadtxt(f)
        fields = dict(line.split(maxsplit=1) for line in header if not line.startswith("#"))
        self.assertEqual(fields["FIELDS"].split(),
                         ["x", "y", "z", "time", "azimuth_index", "elevation_index", "range", "category", "object_id",
                          "intensity"])
        self.assertEqual(int(fields["POINTS"]), len(self.expected["xyz"]))
        e = self.expected
        # PCL writes ASCII with eight significant digits.
        np.testing.assert_allclose(rows[:, 0:3], e["xyz"], atol=2e-5)
        np.testing.assert_array_equal(rows[:, 3], e["time"])
        np.testing.assert_array_equal(rows[:, 7], e["category"])
        np.testing.assert_array_equal(rows[:, 8], e["object_id"])

    def test_pcl_parses_world_ply_with_category_and_identifier_per_face(self):
        ascii_ply = os.path.join(self.run_dir, "world_ascii.ply")
        result = subprocess.run(["pcl_ply2ply", "--format=ascii", os.path.join(self.out, "world.ply"), ascii_ply],
                                capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
        # PCL 1.13's ply2ply exits with 1 even when it has converted the whole file; what it wrote
        # is checked instead, down to the last face.
        self.assertTrue(os.path.exists(ascii_ply), result.stdout + result.stderr)
        with open(ascii_ply) as f:
            lines = f.read().splitlines()
        end = lines.index("end_header")
        vertices = int(next(l for l in lines if l.startswith("element vertex")).split()[2])
        faces = np.array([l.split() for l in lines[end + 1 + vertices:]], dtype=np.int64)
        self.assertEqual(len(faces), 2048 + 350 * 1024)
        self.assertTrue(np.all(faces[:, 0] == 3))
        category, ident = faces[:, 4], faces[:, 5]
        self.assertTrue(np.all(category[:2048] == 4) and np.all(ident[:2048] == 1))
        trees = np.loadtxt(os.path.join(self.run_dir, "trees.txt"))
        rocks = np.loadtxt(os.path.join(self.run_dir, "rocks.txt"))
        per_capsule = 1024
        for t, trunk_id in enumerate(trees[:, 4].astype(int)):
            trunk = slice(2048 + 2 * t * per_capsule, 2048 + (2 * t + 1) * per_capsule)
            canopy = slice(trunk.stop, trunk.stop + per_capsule)
            self.assertTrue(np.all(category[trunk] == 8) and np.all(ident[trunk] == trunk_id))
            self.assertTrue(np.all(category[canopy] == 16) and np.all(ident[canopy] == trunk_id + 1))
        rock_faces = slice(2048 + 2 * len(trees) * per_capsule, None)
        np.testing.assert_array_equal(np.unique(ident[rock_faces]), np.sort(rocks[:, 7].astype(int)))
        self.assertTrue(np.all(category[rock_faces] == 32))

    def test_every_return_lies_on_the_surface_of_what_it_hit_in_world_ply(self):
        # Ground truth and points agree: each hit lies within the tessellation error (1% of the
        # radius, under 0.02) plus the logs' rounding of the mesh it names.
        mesh = o3d.t.io.read_triangle_mesh(os.path.join(self.out, "world.ply"))
        scene = o3d.t.geometry.RaycastingScene()
        scene.add_triangles(mesh)
        distance = scene.compute_distance(o3d.core.Tensor(self.expected["xyz"].astype(np.float32))).numpy()
        self.assertLess(np.percentile(distance, 99.9), 0.02)
        self.assertLess(distance.max(), 0.05)


class SeededWorldTest(unittest.TestCase):
    """A world of another seed and other counts, as run.json describes it."""

    def test_world_ply_follows_run_json_and_every_hit_lies_on_it(self):
        run = run_fixture.fly(ZORVIK, frames=60, options=["-seed", "5", "-trees", "20", "-rocks", "30"])
        try:
            out = os.path.join(run, "out")
            run_fixture.export(EXPORTER, run, out, "--only", "world,ply")
            mesh = o3d.t.io.read_triangle_mesh(os.path.join(out, "world.ply"))
            self.assertEqual(len(mesh.triangle["indices"]), 2048 + (2 * 20 + 30) * 1024)
            np.testing.assert_allclose(mesh.vertex["positions"].numpy()[:1089],
                                       np.loadtxt(os.path.join(run, "terrain.txt")), atol=1e-5)
            cloud = o3d.t.io.read_point_cloud(os.path.join(out, "points.ply"))
            expected = run_fixture.expected_points(run)
            np.testing.assert_allclose(cloud.point["positions"].numpy(), expected["xyz"], atol=2e-6)
            # Rocks follow the 20 trees' 40 geoms: 42 + r.
            rocks = np.loadtxt(os.path.join(run, "rocks.txt"))
            np.testing.assert_array_equal(rocks[:, 7], 42 + np.arange(30))
            scene = o3d.t.geometry.RaycastingScene()
            scene.add_triangles(mesh)
            distance = scene.compute_distance(o3d.core.Tensor(expected["xyz"].astype(np.float32))).numpy()
            self.assertLess(distance.max(), 0.05)
        finally:
            shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
