#!/usr/bin/python3
"""Writes the worked example scene into this folder: terrain.tif (a 60 x 60 raster of 1 m cells
in ETRS89 / UTM zone 32N, a hill and a pond of no-data cells), house.obj and block.obj (two
buildings), objects.json placing them on the terrain, and path.txt, a flight over it all.

The files are committed; run this (with Debian's python3 and python3-gdal) only to change them:

    /usr/bin/python3 scenes/example/make-example-scene.py
"""
import json
import math
import os

import numpy as np
from osgeo import gdal, osr

HERE = os.path.dirname(os.path.abspath(__file__))

CELLS = 60           # cells a side, 1 m each
WEST, NORTH = 691000.0, 5336060.0  # the raster's top-left corner in the coordinate system
EPSG = 25832         # ETRS89 / UTM zone 32N
NO_DATA = -9999.0
HILL = (-12.0, 10.0, 7.0, 9.0)   # centre x, y, spread, height above the plain
POND = (12.0, -12.0, 4.0)        # centre x, y and radius of the no-data cells
FLIGHT_HEIGHT = 32.0


def height(x, y):
    """The ground at (x, y) in the simulator's frame (relative to the raster's centre)."""
    hx, hy, spread, rise = HILL
    px, py, _ = POND
    hill = rise * math.exp(-((x - hx) ** 2 + (y - hy) ** 2) / (2 * spread ** 2))
    hollow = 1.5 * math.exp(-((x - px) ** 2 + (y - py) ** 2) / (2 * 5.0 ** 2))
    return 20.0 + 0.03 * x + hill - hollow


def cell_centre(column, row):
    """A cell's centre in the simulator's frame: x east, y north of the raster's centre."""
    return column + 0.5 - CELLS / 2, CELLS / 2 - row - 0.5


def write_terrain():
    heights = np.empty((CELLS, CELLS), dtype=np.float32)
    px, py, radius = POND
    for row in range(CELLS):
        for column in range(CELLS):
            x, y = cell_centre(column, row)
            pond = (x - px) ** 2 + (y - py) ** 2 < radius ** 2
            heights[row, column] = NO_DATA if pond else round(height(x, y), 2)
    driver = gdal.GetDriverByName("GTiff")
    path = os.path.join(HERE, "terrain.tif")
    raster = driver.Create(path, CELLS, CELLS, 1, gdal.GDT_Float32, ["COMPRESS=DEFLATE", "PREDICTOR=3"])
    raster.SetGeoTransform((WEST, 1.0, 0.0, NORTH, 0.0, -1.0))
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(EPSG)
    raster.SetProjection(crs.ExportToWkt())
    band = raster.GetRasterBand(1)
    band.SetNoDataValue(NO_DATA)
    band.WriteArray(heights)
    raster.FlushCache()
    raster = None


def write_obj(name, comment, vertices, faces):
    """An OBJ file of triangles, each wound counter-clockwise seen from outside (z up)."""
    with open(os.path.join(HERE, name), "w") as out:
        out.write(f"# {comment}\n")
        for v in vertices:
            out.write("v {:g} {:g} {:g}\n".format(*v))
        for f in faces:
            out.write("f {} {} {}\n".format(*(i + 1 for i in f)))


def box_faces(bottom, top):
    """Triangles of the floor, the walls and a flat roof of a box whose corners are 0-3 at the
    bottom and 4-7 at the top, counter-clockwise from above."""
    faces = [(bottom[0], bottom[2], bottom[1]), (bottom[0], bottom[3], bottom[2])]
    for i in range(4):
        j = (i + 1) % 4
        faces += [(bottom[i], bottom[j], top[j]), (bottom[i], top[j], top[i])]
    return faces


def write_house():
    """8 m long (x), 6 m deep (y), walls 4 m, a gable roof whose ridge runs along x at 6.5 m."""
    hx, hy, wall, ridge = 4.0, 3.0, 4.0, 6.5
    vertices = [(-hx, -hy, 0), (hx, -hy, 0), (hx, hy, 0), (-hx, hy, 0),
                (-hx, -hy, wall), (hx, -hy, wall), (hx, hy, wall), (-hx, hy, wall),
                (-hx, 0, ridge), (hx, 0, ridge)]
    faces = [(0, 2, 1), (0, 3, 2),                     # floor
             (0, 1, 5), (0, 5, 4), (2, 3, 7), (2, 7, 6),  # long walls
             (1, 2, 6), (1, 6, 5), (5, 6, 9),          # east gable
             (3, 0, 4), (3, 4, 7), (7, 4, 8),          # west gable
             (4, 5, 9), (4, 9, 8), (6, 7, 8), (6, 8, 9)]  # the roof's two planes
    write_obj("house.obj", "a house: 8 x 6 m, walls 4 m, a gable roof with its ridge at 6.5 m", vertices, faces)
    return [(x, y) for x, y, z in vertices[:4]]


def write_block():
    """A block 6 x 6 m and 9 m tall."""
    h, top = 3.0, 9.0
    vertices = [(-h, -h, 0), (h, -h, 0), (h, h, 0), (-h, h, 0), (-h, -h, top), (h, -h, top), (h, h, top), (-h, h, top)]
    faces = box_faces([0, 1, 2, 3], [4, 5, 6, 7])
    faces += [(4, 5, 6), (4, 6, 7)]
    write_obj("block.obj", "a block: 6 x 6 m, 9 m tall, a flat roof", vertices, faces)
    return [(x, y) for x, y, z in vertices[:4]]


def placed(footprint, x, y, heading_deg):
    """The footprint's corners turned by the heading about z and moved to (x, y)."""
    a = math.radians(heading_deg)
    return [(x + cx * math.cos(a) - cy * math.sin(a), y + cx * math.sin(a) + cy * math.cos(a)) for cx, cy in footprint]


def write_objects(house, block):
    objects = []
    for mesh, footprint, x, y, heading in (("house.obj", house, 12.0, 12.0, 30.0), ("block.obj", block, -14.0, -14.0, 0.0)):
        # The base sits at the lowest ground under its corners, so no wall stands above a gap.
        z = math.floor(min(height(cx, cy) for cx, cy in placed(footprint, x, y, heading)) * 100) / 100
        objects.append({"mesh": mesh, "position": [x, y, z], "heading_deg": heading, "scale": 1.0, "kind": "building"})
    with open(os.path.join(HERE, "objects.json"), "w") as out:
        out.write('{"objects": [\n')
        out.write(",\n".join("  " + json.dumps(o) for o in objects))
        out.write("\n]}\n")


def write_path():
    h = FLIGHT_HEIGHT
    lines = [(-26, 18), (26, 18), (26, 0), (-26, 0), (-26, -18), (26, -18)]
    with open(os.path.join(HERE, "path.txt"), "w") as out:
        out.write(f"# three lines along x, 18 m apart, at height {h:g} (about 12 m above the plain)\n")
        for x, y in lines:
            out.write(f"{x} {y} {h:g}\n")


if __name__ == "__main__":
    write_terrain()
    house = write_house()
    block = write_block()
    write_objects(house, block)
    write_path()
