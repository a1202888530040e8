#!/usr/bin/python3
"""Writes a large scene for the benchmark into FOLDER: terrain.tif, a raster of SIZE x SIZE cells
of 1 m (ETRS89 / UTM zone 32N) whose heights, 0 to 3, are as rough as the generated world's;
block-H.obj, buildings 5 x 5 m and H m tall whose every face is a 9 x 9 grid of squares (972
triangles each); and objects.json placing 100 of them on a 10 x 10 grid 9 m apart around the
raster's centre, where the benchmark's survey flies.

    /usr/bin/python3 bench/scene/make_scene.py FOLDER [SIZE]     # SIZE defaults to 1000
"""
import json
import os
import sys

import numpy as np
from osgeo import gdal, osr

GRID = 9          # squares along each edge of a building's face
HEIGHTS = (4, 5, 6, 7)
SPACING = 9.0
PER_SIDE = 10


def ground(x, y):
    """Heights 0 to 3 with hills a few metres across, like the generated world's."""
    return 1.5 + 0.6 * np.sin(0.37 * x) * np.cos(0.29 * y) + 0.5 * np.sin(0.11 * x + 0.7) + 0.4 * np.cos(0.13 * y)


def write_terrain(folder, size):
    centres = np.arange(size) + 0.5 - size / 2
    x, y = np.meshgrid(centres, -centres)  # row 0 is the north edge
    heights = ground(x, y).astype(np.float32)
    raster = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "terrain.tif"), size, size, 1, gdal.GDT_Float32,
                                                  ["COMPRESS=DEFLATE", "PREDICTOR=3"])
    raster.SetGeoTransform((700000.0, 1.0, 0.0, 5300000.0 + size, 0.0, -1.0))
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(25832)
    raster.SetProjection(crs.ExportToWkt())
    raster.GetRasterBand(1).WriteArray(heights)
    raster.FlushCache()


def write_block(path, height):
    """A closed box 5 x 5 x height, each face a GRID x GRID grid of squares, wound outwards."""
    vertices, faces, index = [], [], {}

    def vertex(p):
        key = tuple(round(c, 6) for c in p)
        if key not in index:
            index[key] = len(vertices)
            vertices.append(key)
        return index[key]

    size = np.array([5.0, 5.0, float(height)])
    low = np.array([-2.5, -2.5, 0.0])
    for axis in range(3):
        for side in (0, 1):
            u, v = [(a) for a in range(3) if a != axis]
            for i in range(GRID):
                for j in range(GRID):
                    corners = []
                    for di, dj in ((0, 0), (1, 0), (1, 1), (0, 1)):
                        p = low.copy()
                        p[axis] += side * size[axis]
                        p[u] += (i + di) / GRID * size[u]
                        p[v] += (j + dj) / GRID * size[v]
                        corners.append(vertex(p))
                    # (u, v, axis) is right-handed for axis 0 and 2 and left-handed for 1.
                    outward = (side == 1) != (axis == 1)
                    a, b, c, d = corners if outward else corners[::-1]
                    faces += [(a, b, c), (a, c, d)]
    with open(path, "w") as out:
        for v in vertices:
            out.write("v {:g} {:g} {:g}\n".format(*v))
        for f in faces:
            out.write("f {} {} {}\n".format(*(i + 1 for i in f)))
    return len(faces)


def write_objects(folder):
    objects = []
    first = -SPACING * (PER_SIDE - 1) / 2
    for row in range(PER_SIDE):
        for column in range(PER_SIDE):
            x, y = first + column * SPACING, first + row * SPACING
            corners = [(x + dx, y + dy) for dx in (-2.5, 2.5) for dy in (-2.5, 2.5)]
            z = float(np.floor(min(ground(cx, cy) for cx, cy in corners) * 100) / 100)
            height = HEIGHTS[(row + column) % len(HEIGHTS)]
            objects.append({"mesh": f"block-{height}.obj", "position": [x, y, z], "heading_deg": 15.0 * (row % 3),
                            "scale": 1.0, "kind": "building"})
    with open(os.path.join(folder, "objects.json"), "w") as out:
        json.dump({"objects": objects}, out, indent=1)


if __name__ == "__main__":
    folder = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    os.makedirs(folder, exist_ok=True)
    write_terrain(folder, size)
    for h in HEIGHTS:
        triangles = write_block(os.path.join(folder, f"block-{h}.obj"), h)
    write_objects(folder)
    print(f"scene: {size} x {size} cells, {PER_SIDE * PER_SIDE} buildings of {triangles} triangles")
