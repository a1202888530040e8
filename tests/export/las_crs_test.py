"""The coordinate system in points.las as Debian's PROJ (through pyproj) and GDAL's gdalsrsinfo
read it: a local engineering frame of three Cartesian axes, one unit one metre, the simulator's
own; and the header's global-encoding bits that say so and that the return numbers are
synthetic."""
import os
import shutil
import struct
import subprocess
import unittest

import pyproj

import run_fixture

ZORVIK = os.environ["ZORVIK"]
EXPORTER = os.environ["ZORVIK_EXPORT"]
GDALSRSINFO = os.environ.get("GDALSRSINFO", "gdalsrsinfo")


def las_header_and_wkt(path):
    """The global-encoding field and the text of the OGC WKT record (LASF_Projection 2112)."""
    with open(path, "rb") as f:
        data = f.read(65536)
    global_encoding = struct.unpack_from("<H", data, 6)[0]
    header_size = struct.unpack_from("<H", data, 94)[0]
    records = struct.unpack_from("<I", data, 100)[0]
    at, wkt = header_size, None
    for _ in range(records):
        user = data[at + 2:at + 18].rstrip(b"\0").decode()
        record_id, length = struct.unpack_from("<HH", data, at + 18)
        if user == "LASF_Projection" and record_id == 2112:
            wkt = data[at + 54:at + 54 + length].rstrip(b"\0").decode()
        at += 54 + length
    return global_encoding, wkt


class LasCoordinateSystemTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_dir = run_fixture.fly(ZORVIK, frames=12)
        out = os.path.join(cls.run_dir, "out")
        run_fixture.export(EXPORTER, cls.run_dir, out, "--only", "las")
        cls.global_encoding, cls.wkt = las_header_and_wkt(os.path.join(out, "points.las"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.run_dir, ignore_errors=True)

    def test_global_encoding_says_wkt_and_synthetic_return_numbers(self):
        self.assertEqual(self.global_encoding & (1 << 4), 1 << 4, "the coordinate system is WKT")
        self.assertEqual(self.global_encoding & (1 << 3), 1 << 3, "the return numbers are synthetic")
        self.assertEqual(self.global_encoding & 1, 0, "the GPS time is the step counter, not a real time")

    def test_proj_reads_a_local_frame_of_three_axes_in_metres(self):
        crs = pyproj.CRS.from_wkt(self.wkt)
        self.assertEqual(crs.type_name, "Engineering CRS")
        self.assertIn("zorvik simulator world frame", crs.name)
        self.assertIn("one world unit as one metre", crs.name)
        self.assertFalse(crs.is_geographic)
        self.assertEqual([a.unit_name for a in crs.axis_info], ["metre"] * 3)
        self.assertEqual([a.direction for a in crs.axis_info], ["unspecified", "unspecified", "up"])

    def test_gdalsrsinfo_reads_it_in_both_wkt_versions(self):
        for form, expected in (("wkt1", "LOCAL_CS["), ("wkt2", "ENGCRS[")):
            result = subprocess.run([GDALSRSINFO, "--single-line", "-o", form, self.wkt], capture_output=True,
                                    text=True, timeout=run_fixture.CHILD_SECONDS)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith(expected), result.stdout)
            self.assertIn("zorvik simulator world frame", result.stdout)
            self.assertIn('"metre",1', result.stdout)
            self.assertIn('"z",up' if form == "wkt2" else 'AXIS["Z",UP]', result.stdout)


if __name__ == "__main__":
    unittest.main()
