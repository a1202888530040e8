"""The Python module against the program: same options, same files; several flights at once."""
import os
import subprocess
import threading

import numpy as np
import pytest

import zorvik

PROGRAM = os.environ["ZORVIK_PROGRAM"]
# scripts/run.sh's flight, and the README's flight with every world and noise option.
RUN_SH_KEYS = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:."
FLIGHTS = {
    "run.sh": dict(frames=120, keys=RUN_SH_KEYS),
    "options": dict(frames=200, keys="0:.,30:m", seed=42, trees=300, rocks=50, range_noise=0.02, dropout=0.05),
}
WRITTEN = ["terrain.txt", "trees.txt", "rocks.txt", "run.json", "data/movements.txt", "data/lasercasts.txt"]


def program_arguments(options):
    arguments = []
    for name, value in options.items():
        arguments += ["-" + name.replace("_", "-"), str(value)]
    return arguments


def fly_program(folder, options):
    os.makedirs(folder / "data")
    done = subprocess.run([PROGRAM, "-nographics"] + program_arguments(options), cwd=folder,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.fixture(scope="module")
def program_runs(tmp_path_factory):
    runs = {}
    for name, options in FLIGHTS.items():
        folder = tmp_path_factory.mktemp("program-" + name)
        runs[name] = (folder, fly_program(folder, options))
    return runs


@pytest.mark.parametrize("name", FLIGHTS)
def test_flight_writes_what_the_program_writes(name, program_runs, tmp_path):
    program_folder, program_console = program_runs[name]
    with zorvik.Flight(directory=tmp_path, **FLIGHTS[name]) as flight:
        steps = list(flight.fly())
    for file in WRITTEN:
        assert read(tmp_path / file) == read(program_folder / file), file
    # The steps' console text is the program's after its start report.
    console = "".join(step.console for step in steps)
    assert program_console.endswith(console)
    assert program_console[: -len(console)].startswith("creating 3DWorld\n")


def scan_lines(folder, time):
    with open(folder / "data" / "lasercasts.txt") as f:
        return [line for line in f if line.startswith(f"{time}\t")]


@pytest.mark.parametrize("name, time", [("options", 0), ("options", 14), ("run.sh", 30), ("run.sh", 95)])
def test_returns_are_the_logged_lines(name, time, program_runs):
    program_folder, _ = program_runs[name]
    flight = zorvik.Flight(**FLIGHTS[name])
    step = next(s for s in flight.fly() if s.time == time and s.logged)
    rows = step.returns
    assert rows.shape == (2592,)
    lines = [f"{time}\t{r['azimuth']:f}\t{r['elevation']:f}\t{r['range']:f}\t{r['category']}\t{r['object_id']}\n"
             for r in rows]
    assert lines == scan_lines(program_folder, time)
    with open(program_folder / "data" / "movements.txt") as f:
        pose = f.readlines()[time].split("\t")[5:]
    assert [f"{v:f}" for v in step.pose] == [p.strip() for p in pose]


def test_return_point_is_the_readme_worked_example():
    flight = zorvik.Flight(**FLIGHTS["run.sh"])
    step = next(s for s in flight.fly() if s.time == 30 and s.logged)
    row = step.returns[step.returns["object_id"] == 331][0]
    assert (f"{row['azimuth']:f}", f"{row['elevation']:f}", f"{row['range']:f}", row["category"]) == \
        ("2.792527", "-0.261799", "1.628383", 32)
    assert np.allclose([row["x"], row["y"], row["z"]], [-3.179070, 13.993788, 3.078544], atol=2e-6)


def test_unlogged_steps_have_no_returns():
    flight = zorvik.Flight()
    first, second = flight.step(), flight.step()
    assert (first.logged, first.time, len(first.returns)) == (True, 0, 2592)
    assert (second.logged, second.time, len(second.returns)) == (False, 1, 0)
    descent = [flight.step("v") for _ in range(12)]
    assert any(s.refused for s in descent)
    assert all(len(s.returns) == 0 for s in descent if s.refused)


def test_world_arrays_hold_the_world_files(program_runs):
    program_folder, _ = program_runs["options"]
    world = zorvik.Flight(**FLIGHTS["options"]).world
    with open(program_folder / "terrain.txt") as f:
        heights = [line.split()[2] for line in f]
    assert [f"{h:f}" for h in world.terrain.ravel()] == heights
    with open(program_folder / "trees.txt") as f:
        assert [" ".join(f"{t[k]:f}" for k in ("x", "y", "z", "diameter")) + f" {t['object_id']}\n"
                for t in world.trees] == f.readlines()
    with open(program_folder / "rocks.txt") as f:
        fields = ("x", "y", "z", "diameter", "length", "theta", "phi")
        assert [" ".join(f"{r[k]:f}" for k in fields) + f" {r['object_id']}\n" for r in world.rocks] == f.readlines()


def flight_record(flight, keys):
    return [(s.time, s.logged, s.refused, s.pose, s.returns.tobytes()) for s in (flight.step(k) for k in keys)]


NOISY = [dict(seed=3, range_noise=0.05, dropout=0.1), dict(seed=4, trees=40, range_noise=0.01)]
KEYS = "..m..,,cc..v./" * 3


def test_threads_fly_the_same_files_on_more_threads(tmp_path):
    # The program's -threads and the module's threads give the same files (run.json says so in
    # both), and the module's flight really starts its workers.
    options = dict(frames=60, keys=RUN_SH_KEYS, threads=3)
    fly_program(tmp_path / "program", options)
    before = len(os.listdir("/proc/self/task"))
    with zorvik.Flight(directory=tmp_path, **options) as flight:
        list(flight.fly())
        assert len(os.listdir("/proc/self/task")) == before + 2
    for file in WRITTEN:
        assert read(tmp_path / file) == read(tmp_path / "program" / file), file


def test_interleaved_flights_equal_flights_alone():
    alone = [flight_record(zorvik.Flight(**options), KEYS) for options in NOISY]
    first, second = (zorvik.Flight(**options) for options in NOISY)
    together = ([], [])
    for key in KEYS:
        for flight, record in zip((first, second), together):
            record += flight_record(flight, key)
    assert together[0] == alone[0]
    assert together[1] == alone[1]
    assert alone[0] != alone[1]


def test_flights_on_threads_equal_flights_alone():
    alone = [flight_record(zorvik.Flight(**options), KEYS) for options in NOISY * 2]
    results = [None] * 4

    def fly(i):
        results[i] = flight_record(zorvik.Flight(**(NOISY * 2)[i]), KEYS)

    threads = [threading.Thread(target=fly, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == alone


@pytest.mark.parametrize("options, message", [
    (dict(seed=-1), '-seed: "-1" is not a whole number'),
    (dict(seed="seven"), '-seed: "seven"'),
    (dict(trees=2000), '-trees: "2000"'),
    (dict(trees=600, rocks=600), "600 trees and 600 rocks do not fit"),
    (dict(range_noise=-0.1), '-range-noise: "-0.1"'),
    (dict(dropout=1), '-dropout: "1" is not a probability'),
    (dict(seed=1.5), '-seed: "1.5"'),
    (dict(sede=3), "-sede"),
    (dict(frames=0), "-frames needs a whole number"),
    (dict(keys="0:"), "-keys"),
    (dict(keys="@/no/such/keys.txt"), "/no/such/keys.txt"),
    (dict(screenshot="a.png"), "-screenshot"),
])
def test_bad_options_raise_value_error(options, message, tmp_path):
    with pytest.raises(ValueError, match=message.replace("(", r"\(")):
        zorvik.Flight(directory=tmp_path, **options)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("key", ["", "..", "é", 5, b"."])
def test_bad_keys_raise_value_error(key):
    flight = zorvik.Flight()
    with pytest.raises(ValueError, match="a key is one printable"):
        flight.step(key)
    assert flight.step(".").time == 0  # nothing was stepped


def test_bad_scripts_raise_value_error():
    flight = zorvik.Flight()
    for keys, frames in [("5", 10), ("0:.", 0), ("0:.", -3)]:
        with pytest.raises(ValueError):
            flight.fly(keys, frames)
    with pytest.raises(ValueError, match="fly needs frames"):
        flight.fly("0:.")


def test_directory_is_locked_against_a_second_flight(tmp_path):
    first = zorvik.Flight(directory=tmp_path, seed=1)
    first.step(".")
    before = {file: read(tmp_path / file) for file in WRITTEN}
    with pytest.raises(OSError, match=f"another run \\(process {os.getpid()}\\) is writing its logs in "
                                      f"{tmp_path}/data: nothing was changed"):
        zorvik.Flight(directory=tmp_path, seed=2)
    program = subprocess.run([PROGRAM, "-nographics", "-frames", "3"], cwd=tmp_path, capture_output=True,
                             text=True, timeout=60)
    assert program.returncode == 1 and "another run" in program.stderr
    assert before == {file: read(tmp_path / file) for file in WRITTEN}
    first.close()
    with pytest.raises(OSError, match="closed"):
        first.step(".")
    zorvik.Flight(directory=tmp_path, seed=2).close()


def test_files_that_cannot_be_written_raise_os_error_with_the_path(tmp_path):
    with pytest.raises(OSError, match=str(tmp_path / "missing")):
        zorvik.Flight(directory=tmp_path / "missing")
    (tmp_path / "data").mkdir()
    (tmp_path / "data" / "movements.txt").mkdir()
    with pytest.raises(OSError, match=f"cannot open log {tmp_path}/data/movements.txt"):
        zorvik.Flight(directory=tmp_path)


def test_world_file_that_cannot_be_written_raises_and_frees_the_folder(tmp_path):
    (tmp_path / "data").mkdir()
    (tmp_path / "data" / "movements.txt").write_text("an earlier run\n")
    (tmp_path / "terrain.txt").mkdir()
    with pytest.raises(OSError, match=f"cannot create {tmp_path}/terrain.txt: Is a directory"):
        zorvik.Flight(directory=tmp_path)
    assert (tmp_path / "data" / "movements.txt").read_text() == "an earlier run\n"
    (tmp_path / "terrain.txt").rmdir()
    zorvik.Flight(directory=tmp_path).close()  # the lock went with the refused flight


def test_a_log_that_cannot_be_written_raises_and_keeps_whole_steps(tmp_path):
    (tmp_path / "data").mkdir()
    os.symlink("/dev/full", tmp_path / "data" / "lasercasts.txt")
    flight = zorvik.Flight(directory=tmp_path)
    with pytest.raises(OSError, match=f"cannot write log {tmp_path}/data/lasercasts.txt: No space left"):
        flight.step(".")
    with pytest.raises(OSError, match=f"cannot write log {tmp_path}/data/movements.txt: an earlier write failed"):
        flight.step(".")
    assert (tmp_path / "data" / "movements.txt").read_text() == ""


def test_without_a_directory_nothing_is_written(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.warns(RuntimeWarning):  # a raised start: a warning, not a message on standard error
        flight = zorvik.Flight(seed=5)
    list(flight.fly("0:.", 5))
    assert os.listdir(tmp_path) == []


def test_raised_start_is_a_warning():
    with pytest.warns(RuntimeWarning, match="it starts at height"):
        flight = zorvik.Flight(seed=5)
    assert flight.step().pose[2] > 4.5


def test_module_loads_no_window_library():
    with open("/proc/self/maps") as maps:
        loaded = maps.read()
    assert "zorvik" in loaded
    for library in ("libglfw", "libGL", "libX11"):
        assert library not in loaded
