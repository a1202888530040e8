"""The user's own objects: a box building from an OBJ file and a thin wall from an STL file, both
written here, placed by an objects file and flown past by the real zorvik; its logs checked
against the geometry, its exports read back by the copc LAS reader, Open3D and PCL's tools; and
the objects files zorvik refuses, each refused before anything is written."""
import json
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
NODE = os.environ["NODE"]
READ_LAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_las.js")

# A box 2 x 2 wide and 4 high standing on its base centre, its faces as quads (triangulated by the
# reader), counter-clockwise seen from outside.
BOX_OBJ = """v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
v -1 -1 4
v 1 -1 4
v 1 1 4
v -1 1 4
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
"""
BOX_LOW, BOX_HIGH = np.array([-1.0, -1.0, 0.0]), np.array([1.0, 1.0, 4.0])
# A wall 0.2 thick, 6 long and 3 high: the same box shape, written as ASCII STL.
WALL_LOW, WALL_HIGH = np.array([-0.1, -3.0, 0.0]), np.array([0.1, 3.0, 3.0])

# (mesh, position, heading in degrees, scale, kind, box corners in the file, identifier): the
# default world of seed 1 has 1 + 200 + 150 geoms, so the objects are 352 and 353.
OBJECTS = [
    ("box.obj", [6.0, 2.0, 0.5], 30.0, 1.5, "building", (BOX_LOW, BOX_HIGH), 352),
    ("wall.stl", [-5.0, -4.0, 0.5], -20.0, 1.0, "rock", (WALL_LOW, WALL_HIGH), 353),
]
CATEGORY = {"building": 64, "rock": 32}


def box_triangles(low, high):
    """The twelve triangles of an axis-aligned box, counter-clockwise seen from outside."""
    c = [[(high if (k >> a) & 1 else low)[a] for a in range(3)] for k in range(8)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (1, 3, 7, 5), (3, 2, 6, 7), (2, 0, 4, 6)]
    return [[c[q[0]], c[q[i]], c[q[i + 1]]] for q in quads for i in (1, 2)]


def write_stl(path, triangles):
    with open(path, "w") as f:
        f.write("solid wall\n")
        for t in triangles:
            n = np.cross(np.subtract(t[1], t[0]), np.subtract(t[2], t[0]))
            n = n / np.linalg.norm(n)
            f.write(f"facet normal {n[0]} {n[1]} {n[2]}\n outer loop\n")
            for v in t:
                f.write(f"  vertex {v[0]} {v[1]} {v[2]}\n")
            f.write(" endloop\nendfacet\n")
        f.write("endsolid wall\n")


def to_local(points, position, heading_deg, scale):
    """World points into the mesh file's frame: the placement (scale, turn about +z, move) undone."""
    a = np.radians(heading_deg)
    p = points - np.asarray(position)
    x = np.cos(a) * p[:, 0] + np.sin(a) * p[:, 1]
    y = -np.sin(a) * p[:, 0] + np.cos(a) * p[:, 1]
    return np.stack([x, y, p[:, 2]], axis=1) / scale


def place(points, position, heading_deg, scale):
    a = np.radians(heading_deg)
    p = np.asarray(points) * scale
    return np.stack([np.cos(a) * p[:, 0] - np.sin(a) * p[:, 1], np.sin(a) * p[:, 0] + np.cos(a) * p[:, 1],
                     p[:, 2]], axis=1) + np.asarray(position)


def write_scene(folder):
    with open(os.path.join(folder, "box.obj"), "w") as f:
        f.write(BOX_OBJ)
    write_stl(os.path.join(folder, "wall.stl"), box_triangles(WALL_LOW, WALL_HIGH))
    entries = [{"mesh": m, "position": p, "heading_deg": h, "scale": s, "kind": k} for m, p, h, s, k, _, _ in OBJECTS]
    with open(os.path.join(folder, "scene.json"), "w") as f:
        json.dump({"objects": entries}, f)


class MeshObjectsFlightTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scene = tempfile.mkdtemp(prefix="zorvik-scene-test-")
        write_scene(cls.scene)
        cls.run_dir = run_fixture.fly(ZORVIK, options=("-seed", "1", "-objects", os.path.join(cls.scene, "scene.json")))
        cls.out = os.path.join(cls.run_dir, "out")
        run_fixture.export(EXPORTER, cls.run_dir, cls.out)
        cls.expected = run_fixture.expected_points(cls.run_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.run_dir, ignore_errors=True)
        shutil.rmtree(cls.scene, ignore_errors=True)

    def test_objects_txt_and_run_json_name_each_object(self):
        with open(os.path.join(self.run_dir, "objects.txt")) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines, [
            "352 building 6.000000 2.000000 0.500000 30.000000 1.500000 12 box.obj",
            "353 rock -5.000000 -4.000000 0.500000 -20.000000 1.000000 12 wall.stl",
        ])
        with open(os.path.join(self.run_dir, "run.json")) as f:
            self.assertEqual(json.load(f)["objects"], os.path.join(self.scene, "scene.json"))

    def test_every_return_of_an_object_lies_on_a_face_of_it_that_faces_the_helicopter(self):
        e = self.expected
        poses, _ = run_fixture.read_logs(self.run_dir)
        for mesh, position, heading, scale, kind, (low, high), ident in OBJECTS:
            with self.subTest(mesh=mesh):
                mine = e["object_id"] == ident
                self.assertGreater(mine.sum(), 20, "the flight passes the object within the scanner's range")
                self.assertTrue(np.all(e["category"][mine] == CATEGORY[kind]))
                local = to_local(e["xyz"][mine], position, heading, scale)
                origin = to_local(poses[e["time"][mine]][:, 1:4], position, heading, scale)
                # Inside the box, within what the log's six decimals allow, and on one of its faces.
                tolerance = 2e-5 / scale
                self.assertTrue(np.all(local >= low - tolerance) and np.all(local <= high + tolerance))
                to_face = np.concatenate([np.abs(local - low), np.abs(local - high)], axis=1)
                on_face = to_face <= tolerance
                self.assertTrue(np.all(on_face.any(axis=1)))
                # The face's outward side is the helicopter's, a ray meeting the near side first: of
                # the faces a point lies on (more than one at an edge), one faces the helicopter, or
                # has it in its plane (a ray grazing a face meets it at its far edge).
                outward = np.array([-1.0] * 3 + [1.0] * 3)
                toward = np.concatenate([origin - local, origin - local], axis=1) * outward
                self.assertTrue(np.all((on_face & (toward > -tolerance)).any(axis=1)))
                self.assertGreater((on_face & (toward > 0.01)).any(axis=1).mean(), 0.9)

    def test_las_classes_the_building_6_read_by_copc(self):
        result = subprocess.run([NODE, READ_LAS, os.path.join(self.out, "points.las")], capture_output=True, text=True,
                                timeout=run_fixture.CHILD_SECONDS)
        self.assertEqual(result.returncode, 0, result.stderr)
        points = np.array([[p[4], p[6]] for p in json.loads(result.stdout)["points"]], dtype=np.int64)
        cls, ident = points[:, 0], points[:, 1]
        self.assertGreater((ident == 352).sum(), 20)
        self.assertTrue(np.all(cls[ident == 352] == 6))
        self.assertTrue(np.all(cls[ident == 353] == 65), "a mesh of kind rock is classed as rocks are")
        self.assertTrue(np.all(ident[cls == 6] == 352), "nothing but the building is class 6")

    def test_world_ply_holds_the_objects_triangles_read_by_open3d_and_pcl(self):
        ascii_ply = os.path.join(self.run_dir, "world_ascii.ply")
        subprocess.run(["pcl_ply2ply", "--format=ascii", os.path.join(self.out, "world.ply"), ascii_ply],
                       capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
        self.assertTrue(os.path.exists(ascii_ply))
        with open(ascii_ply) as f:
            lines = f.read().splitlines()
        end = lines.index("end_header")
        self.assertIn("comment category: 4 terrain, 8 trunk, 16 canopy, 32 rock, 64 building; "
                      "object_id: the logs' geom identifier", lines[:end])
        vertex_count = int(next(l for l in lines if l.startswith("element vertex")).split()[2])
        faces = np.array([l.split() for l in lines[end + 1 + vertex_count:]], dtype=np.int64)
        generated = 2048 + 350 * 1024
        self.assertEqual(len(faces), generated + 24)
        np.testing.assert_array_equal(faces[generated:, 4], [64] * 12 + [32] * 12)
        np.testing.assert_array_equal(faces[generated:, 5], [352] * 12 + [353] * 12)
        self.assertEqual(int((faces[:, 4] == 64).sum()), 12)

        mesh = o3d.t.io.read_triangle_mesh(os.path.join(self.out, "world.ply"))
        vertices = mesh.vertex["positions"].numpy()
        triangles = mesh.triangle["indices"].numpy()
        self.assertEqual(len(triangles), generated + 24)
        for k, (mesh_file, position, heading, scale, _, (low, high), _) in enumerate(OBJECTS):
            with self.subTest(mesh=mesh_file):
                corners = vertices[triangles[generated + 12 * k: generated + 12 * (k + 1)]].reshape(-1, 3)
                expected = place(np.array([[(high if (c >> a) & 1 else low)[a] for a in range(3)] for c in range(8)]),
                                 position, heading, scale)
                # Every corner of the object's triangles is a corner of the placed box, and each of
                # the box's corners is used.
                distance = np.linalg.norm(corners[:, None, :] - expected[None, :, :], axis=2)
                # Assimp reads a file's coordinates as single-precision floats.
                self.assertTrue(np.all(distance.min(axis=1) < 1e-6))
                self.assertEqual(len(set(distance.argmin(axis=1))), 8)

    def test_flight_png_outlines_the_building_in_its_kinds_colour(self):
        picture = np.asarray(o3d.io.read_image(os.path.join(self.out, "flight.png")))
        building = np.all(picture[:, :, :3] == [140, 70, 220], axis=2)
        # The outline of a box 3 wide at 7 pixels a unit, and its returns, in the top view; the
        # legend's swatches too.
        self.assertGreater(building[:, :760].sum(), 50)
        self.assertGreater(building[:, 760:].sum(), 0)

    def test_the_exporter_refuses_a_mesh_changed_since_the_flight(self):
        path = os.path.join(self.scene, "box.obj")
        self.addCleanup(lambda: open(path, "w").write(BOX_OBJ))
        with open(path, "w") as f:
            f.write(BOX_OBJ + "v 0 0 9\nf 5 6 9\n")  # one triangle more
        result = subprocess.run([EXPORTER, "--only", "world", self.run_dir, os.path.join(self.run_dir, "changed")],
                                capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("objects.txt line 1, field 8 (triangles): 13 from " + os.path.join(self.scene, "scene.json") +
                      ", 12 in the file", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.run_dir, "changed", "world.ply")))


class ObjectsRefusalTest(unittest.TestCase):
    def test_a_bad_objects_file_is_refused_before_anything_is_written(self):
        good = {"mesh": "box.obj", "position": [6, 2, 0.5]}
        cases = [
            ("not JSON", "{\"objects\": [", "not valid JSON"),
            ("an unknown key", {"objects": [good, dict(good, colour="red")]}, "\"objects[1].colour\" is not a key"),
            ("an unknown key at the top", {"objects": [], "meshes": []}, "\"meshes\" is not a key"),
            ("a position of the wrong type", {"objects": [dict(good, position="6,2,0")]}, "\"objects[0].position\""),
            ("a scale of 0", {"objects": [dict(good, scale=0)]}, "\"objects[0].scale\" is 0, not above 0"),
            ("an unknown kind", {"objects": [dict(good, kind="house")]}, "\"objects[0].kind\" is \"house\", not a kind"),
            ("the terrain's kind", {"objects": [dict(good, kind="terrain")]}, "\"objects[0].kind\""),
            ("a missing mesh", {"objects": [good, dict(good, mesh="none.obj")]}, "\"objects[1].mesh\" names"),
            ("a mesh that cannot be read", {"objects": [dict(good, mesh="junk.stl")]}, "cannot be read as a mesh"),
            ("a mesh without triangles", {"objects": [dict(good, mesh="points.obj")]}, "points.obj, which"),
        ]
        scene = tempfile.mkdtemp(prefix="zorvik-scene-refusal-")
        self.addCleanup(shutil.rmtree, scene, True)
        with open(os.path.join(scene, "box.obj"), "w") as f:
            f.write(BOX_OBJ)
        with open(os.path.join(scene, "junk.stl"), "wb") as f:
            f.write(b"solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n" + bytes(range(256)))
        with open(os.path.join(scene, "points.obj"), "w") as f:
            f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\n")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for what, content, message in cases:
            with self.subTest(what):
                path = os.path.join(scene, "scene.json")
                with open(path, "w") as f:
                    f.write(content if isinstance(content, str) else json.dumps(content))
                run = tempfile.mkdtemp(prefix="zorvik-refused-")
                self.addCleanup(shutil.rmtree, run, True)
                os.mkdir(os.path.join(run, "data"))
                result = subprocess.run([ZORVIK, "-nographics", "-frames", "5", "-objects", path], cwd=run, env=env,
                                        capture_output=True, text=True, timeout=run_fixture.CHILD_SECONDS)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("-objects: " + path + ": ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(os.listdir(run), ["data"])
                self.assertEqual(os.listdir(os.path.join(run, "data")), [])


if __name__ == "__main__":
    unittest.main()
