"""The module over the user's own scene: a raster of heights and meshes placed by a JSON file, the
worked example of scenes/example, taken by keyword as the program takes -terrain and -objects."""
import os

import numpy as np
import pytest

import zorvik
from test_flight import fly_program, read

SCENE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "scenes", "example"))
TERRAIN = os.path.join(SCENE, "terrain.tif")
OBJECTS = os.path.join(SCENE, "objects.json")
BUILDING, TERRAIN_CATEGORY = 64, 4
# Climb, fly east to the house's side, turn left and fly north over it.
OVER_THE_HOUSE = dict(terrain=TERRAIN, objects=OBJECTS, frames=50, keys="0:c,8:.,20:m,25:.")


def written_files(folder):
    """Every file under the folder, by its path relative to it."""
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


def test_flight_over_the_scene_writes_what_the_program_writes(tmp_path):
    program = tmp_path / "program"
    module = tmp_path / "module"
    module.mkdir()
    program_console = fly_program(program, OVER_THE_HOUSE)
    with zorvik.Flight(directory=module, **OVER_THE_HOUSE) as flight:
        steps = list(flight.fly())
    files = written_files(program)
    assert "objects.txt" in files
    assert written_files(module) == files
    for file in files:
        assert read(module / file) == read(program / file), file
    assert program_console.endswith("".join(step.console for step in steps))

    categories = set(np.concatenate([step.returns["category"] for step in steps]).tolist())
    assert {BUILDING, TERRAIN_CATEGORY} <= categories, sorted(categories)


@pytest.mark.parametrize("file, content, option", [
    ("objects.json", '{"objects": [{"mesh": "house.obj", "position": [0, 0, 0], "kind": "spaceship"}]}', "objects"),
    ("objects.json", '{"objects": [{"mesh": "no-such-house.obj", "position": [0, 0, 0]}]}', "objects"),
    ("objects.json", '{"objects": [', "objects"),
    ("terrain.tif", "not a raster", "terrain"),
])
def test_scene_files_the_program_refuses_raise_value_error(file, content, option, tmp_path):
    scene = tmp_path / "scene"
    scene.mkdir()
    (scene / "house.obj").write_bytes(read(os.path.join(SCENE, "house.obj")))
    (scene / file).write_text(content)
    run = tmp_path / "run"
    run.mkdir()
    with pytest.raises(ValueError, match=file):
        zorvik.Flight(directory=run, **{option: str(scene / file)})
    assert os.listdir(run) == []
