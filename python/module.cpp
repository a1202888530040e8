// The Python module `zorvik`: a Flight flies the program's world and step without a window.
//
//   import zorvik
//   flight = zorvik.Flight(seed=7, range_noise=0.02, directory="run")   # any option of zorvik
//   for step in flight.fly("0:.,30:m", 200):
//       step.returns["range"], step.returns["x"], ...                    # one row per ray
//
// Keyword arguments are zorvik's options by name ("range_noise" is -range-noise): the module
// hands them to the program's own option parser, so an option the program gains is a keyword
// here with nothing to add. None leaves an option out; True gives it without a value.
// The GIL is released while a step runs, so flights on several Python threads fly side by side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "flight.h"
#include "world/geom_ids.h"
#include "world/world.h"

namespace py = pybind11;

namespace {

// Row layout of world.trees, registered as a NumPy dtype in the module's init with the same field
// order. diameter is the tree's trunk_width, and object_id is the GeomId of its trunk.
struct TreeRow {
  double x, y, z, diameter;
  int32_t object_id;
};
// Row layout of world.rocks, with the same rule of field order as TreeRow. diameter is the rock's
// width.
struct RockRow {
  double x, y, z, diameter, length, theta, phi;
  int32_t object_id;
};

}  // namespace

namespace {

// A bad option becomes ValueError and any other kind becomes OSError with the error's message. The
// OSError is set directly and thrown as error_already_set, so pybind11 passes the pending
// exception on. Every caller holds the GIL here.
[[noreturn]] void Raise(const FlightError& error) {
  if (error.kind == FlightError::kBadOption) throw py::value_error(error.what());
  PyErr_SetString(PyExc_OSError, error.what());
  throw py::error_already_set();
}

// A Python keyword as zorvik's option: "range_noise" is "-range-noise".
std::string OptionName(const std::string& keyword) {
  std::string name = "-" + keyword;
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

// A Python bool is tested first, since str(True) would give the text True: True adds the bare
// option, False adds nothing. Any other value adds two arguments, so range_noise=0.02 gives
// "-range-noise" and then "0.02".
void AddOption(std::vector<std::string>* arguments, const std::string& keyword, const py::handle& value) {
  if (value.is_none()) return;
  if (py::isinstance<py::bool_>(value)) {
    if (value.cast<bool>()) arguments->push_back(OptionName(keyword));
    return;
  }
  arguments->push_back(OptionName(keyword));
  arguments->push_back(py::str(value).cast<std::string>());
}

// The class binds no constructor, so Steps are made only by ToPython.
struct Step {
  int time;
  bool logged;
  bool refused;
  py::tuple pose;
  py::array returns;
  std::string console;
};

// Moves the returns onto the heap and lets NumPy view them without a copy. The capsule owns the
// vector and deletes it when the last array that refers to it is freed. It creates Python objects,
// so it runs only with the GIL held.
Step ToPython(StepOutcome&& outcome) {
  auto* rows = new std::vector<ReturnRow>(std::move(outcome.returns));
  py::capsule owner(rows, [](void* p) { delete static_cast<std::vector<ReturnRow>*>(p); });
  py::array returns(py::dtype::of<ReturnRow>(), {static_cast<py::ssize_t>(rows->size())}, {}, rows->data(), owner);
  returns.attr("flags").attr("writeable") = false;
  const double* p = outcome.pose;
  return Step{outcome.time, outcome.logged, outcome.refused, py::make_tuple(p[0], p[1], p[2], p[3]), returns,
              std::move(outcome.console)};
}

// A str of one byte from space to tilde is its own code, so '.' gives 46. A non-ASCII character is
// several UTF-8 bytes and fails the size test. Like an empty or longer string or a non-str, it
// raises ValueError.
int KeyCode(const py::object& key) {
  if (key.is_none()) return 0;
  if (py::isinstance<py::str>(key)) {
    const std::string text = key.cast<std::string>();
    if (text.size() == 1 && text[0] >= 32 && text[0] <= 126) return text[0];
  }
  throw py::value_error("a key is one printable ASCII character such as \".\" or \"m\"; got " +
                        py::repr(key).cast<std::string>());
}

// A Flight in Python: the flight and what was asked of it.
struct PyFlight {
  std::unique_ptr<Flight> flight;
  // The WorldRecord is built once when the flight opens; steps do not rebuild it.
  py::object world;

  // A FlightError is caught and held because raising a Python exception needs the GIL. It is
  // raised only after the released scope ends and the GIL is back.
  Step StepOnce(int key) {
    StepOutcome outcome;
    std::optional<FlightError> failure;
    {
      py::gil_scoped_release free;
      // Declared after the release, the lock is destroyed first, so the mutex is let go before the
      // GIL is taken back. Close and time wait on this mutex while holding the GIL, so the reverse
      // order could deadlock.
      const std::lock_guard<std::mutex> lock(flight->busy);
      try {
        outcome = StepFlight(flight.get(), key);
      } catch (const FlightError& error) {
        failure = error;
      }
    }
    if (failure) Raise(*failure);
    return ToPython(std::move(outcome));
  }
};

// The generator of flight.fly(): a step per frame, the script's keys after it.
struct Script {
  PyFlight* owner;
  // The Python Flight object, held so that owner stays valid while the generator lives.
  py::object keep_alive;
  drawstuff::LoopOptions loop;
  // next_key indexes loop.keys and is passed to StepScriptFrame to advance. frame counts this
  // script's frames from 0, not the flight's time.
  size_t next_key = 0;
  long long frame = 0;

  Step Next() {
    if (frame >= loop.frame_limit) throw py::stop_iteration();
    StepOutcome outcome;
    std::optional<FlightError> failure;
    {
      py::gil_scoped_release free;
      const std::lock_guard<std::mutex> lock(owner->flight->busy);
      try {
        outcome = StepScriptFrame(owner->flight.get(), loop.keys, &next_key, frame);
      } catch (const FlightError& error) {
        failure = error;
      }
    }
    // frame is counted before the error is raised, so the next __next__ does not try a failed
    // frame again.
    ++frame;
    if (failure) Raise(*failure);
    return ToPython(std::move(outcome));
  }
};

// Copies the world into three read-only NumPy arrays that share no memory with World. It returns
// them as a types.SimpleNamespace with the attributes terrain, trees and rocks.
py::object WorldRecord(const World& world) {
  const TerrainGrid& grid = world.terrain_grid;
  // The shape is rows by columns, indexed [row, column], and each cell is the z of its grid
  // vertex.
  py::array_t<double> terrain({grid.rows, grid.columns});
  auto heights = terrain.mutable_unchecked<2>();
  // A vertex without a height (a raster's no-data cell) is NaN.
  for (int i = 0; i < grid.rows; ++i)
    for (int j = 0; j < grid.columns; ++j)
      heights(i, j) = VertexMissing(grid, VertexIndex(grid, i, j)) ? std::numeric_limits<double>::quiet_NaN()
                                                                   : GridVertex(grid, i, j)[2];
  py::array_t<TreeRow> trees(static_cast<py::ssize_t>(world.trees.size()));
  auto tree_rows = trees.mutable_unchecked<1>();
  for (size_t t = 0; t < world.trees.size(); ++t) {
    const Tree& tree = world.trees[t];
    tree_rows(t) = TreeRow{tree.pos[0], tree.pos[1], tree.pos[2], tree.trunk_width, GeomId(world, tree.trunk)};
  }
  py::array_t<RockRow> rocks(static_cast<py::ssize_t>(world.rocks.size()));
  auto rock_rows = rocks.mutable_unchecked<1>();
  for (size_t r = 0; r < world.rocks.size(); ++r) {
    const Rock& rock = world.rocks[r];
    rock_rows(r) = RockRow{rock.pos[0], rock.pos[1], rock.pos[2], rock.width, rock.length,
                           rock.theta, rock.phi, GeomId(world, rock.geom)};
  }
  for (py::array* a : {static_cast<py::array*>(&terrain), static_cast<py::array*>(&trees),
                       static_cast<py::array*>(&rocks)})
    a->attr("flags").attr("writeable") = false;
  py::object namespace_type = py::module_::import("types").attr("SimpleNamespace");
  return namespace_type(py::arg("terrain") = terrain, py::arg("trees") = trees, py::arg("rocks") = rocks);
}

}  // namespace

PYBIND11_MODULE(zorvik, m) {
  m.doc() = "zorvik's helicopter and laser scanner, flown without a window, a step at a time.";
  // The dtypes must be registered before any array of these rows is made, because
  // py::dtype::of<ReturnRow> and the array_t of WorldRecord depend on them.
  PYBIND11_NUMPY_DTYPE(ReturnRow, azimuth, elevation, range, category, object_id, x, y, z);
  PYBIND11_NUMPY_DTYPE(TreeRow, x, y, z, diameter, object_id);
  PYBIND11_NUMPY_DTYPE(RockRow, x, y, z, diameter, length, theta, phi, object_id);

  py::class_<Step>(m, "Step", "One step: what the logs say of it, and its returns as one array.")
      .def_readonly("time", &Step::time, "the log's counter for this step")
      .def_readonly("logged", &Step::logged, "the step went into the logs")
      .def_readonly("refused", &Step::refused, "the collision test undid the move")
      .def_readonly("pose", &Step::pose, "(x, y, z, heading) after the step")
      .def_readonly("returns", &Step::returns,
                    "a row per ray in the log's order (empty when not logged): azimuth, elevation, range, "
                    "category, object_id as logged, and x, y, z, the world point of the return")
      .def_readonly("console", &Step::console, "what zorvik prints for the step")
      .def("__repr__", [](const Step& s) {
        return "<Step time=" + std::to_string(s.time) + (s.logged ? " logged" : "") + (s.refused ? " refused" : "") +
               ">";
      });

  // __iter__ gives the Script itself, so a for loop calls __next__ until Next raises
  // StopIteration.
  py::class_<Script>(m, "Script", "The steps of flight.fly(), one per frame.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Script::Next);

  py::class_<PyFlight>(m, "Flight",
                       "Flight(seed=None, trees=None, rocks=None, range_noise=0.0, dropout=0.0, directory=None, "
                       "**options): a headless flight with zorvik's options by name (frames=, keys=, ...); trees "
                       "and rocks None are zorvik's defaults (100 and 150, none over terrain=). With "
                       "directory it writes there what zorvik writes in its working directory and holds its lock.")
      .def(py::init([](py::object seed, py::object trees, py::object rocks, py::object range_noise,
                       py::object dropout, py::object directory, py::kwargs more) {
             // The named options come first, then the **options in the order Python passes them.
             std::vector<std::string> arguments;
             AddOption(&arguments, "seed", seed);
             AddOption(&arguments, "trees", trees);
             AddOption(&arguments, "rocks", rocks);
             AddOption(&arguments, "range_noise", range_noise);
             AddOption(&arguments, "dropout", dropout);
             for (const auto& [keyword, value] : more) AddOption(&arguments, keyword.cast<std::string>(), value);
             std::string folder;
             if (!directory.is_none())
               folder = py::module_::import("os").attr("fspath")(directory).cast<std::string>();
             auto self = std::make_unique<PyFlight>();
             std::string warnings;
             std::optional<FlightError> failure;
             {
               // Building a world takes a while; flights made on several threads wait only for
               // each other's use of rand.
               py::gil_scoped_release free;
               try {
                 self->flight = OpenFlight(arguments, directory.is_none() ? nullptr : &folder, &warnings);
               } catch (const FlightError& error) {
                 failure = error;
               }
             }
             if (failure) Raise(*failure);
             // The warnings from opening reach Python as one RuntimeWarning. PyErr_WarnEx returns
             // nonzero when a warnings filter turns that warning into an error, which is then
             // raised.
             if (!warnings.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, warnings.c_str(), 1) != 0)
               throw py::error_already_set();
             self->world = WorldRecord(self->flight->state->world);
             return self;
           }),
           py::arg("seed") = py::none(), py::arg("trees") = py::none(), py::arg("rocks") = py::none(),
           py::arg("range_noise") = 0.0, py::arg("dropout") = 0.0, py::arg("directory") = py::none())
      .def(
          "step", [](PyFlight& self, py::object key) { return self.StepOnce(KeyCode(key)); },
          py::arg("key") = py::none(),
          "Types `key` (one character, as zorvik's keyboard: '.', 'm', 'c', ...; None types nothing), then "
          "runs one step.")
      .def(
          "fly",
          [](py::object self, py::object keys, py::object frames) {
            auto& flight = self.cast<PyFlight&>();
            const drawstuff::LoopOptions& own = flight.flight->loop;
            // The frame count comes from the argument, or else from the flight's frames option,
            // which must then be non-negative.
            if (frames.is_none() && own.frame_limit < 0)
              throw py::value_error("fly needs frames, given here or as the flight's frames option");
            const long long frame_count = frames.is_none() ? own.frame_limit : frames.cast<long long>();
            // self goes into keep_alive, so the Flight outlives the generator.
            Script script{&flight, self, {}, 0, 0};
            try {
              // ParseScript gets an empty script when keys is None. Its FlightError is raised here
              // with the GIL still held, since fly releases nothing.
              script.loop = ParseScript(keys.is_none() ? std::string() : keys.cast<std::string>(), frame_count);
            } catch (const FlightError& error) {
              Raise(error);
            }
            // With no keys given, the flight's own keys run for the frame count chosen above, so
            // fly(frames=50) replays the keys option for 50 frames.
            if (keys.is_none()) script.loop.keys = own.keys;
            return script;
          },
          py::arg("keys") = py::none(), py::arg("frames") = py::none(),
          "Runs a key script (zorvik's -keys entries, or '@FILE') for `frames` steps, from where the flight is, "
          "and yields each Step; a key of frame F takes effect from the step after F, as in zorvik. Without "
          "arguments, the flight's own keys and frames options.")
      .def("close",
           [](PyFlight& self) {
             // The lock is taken with the GIL held, so a step running on another thread finishes
             // before the logs close.
             const std::lock_guard<std::mutex> lock(self.flight->busy);
             try {
               CloseFlight(self.flight.get());
             } catch (const FlightError& error) {
               Raise(error);
             }
           },
           "Closes the logs and releases the directory's lock; a later step raises.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyFlight& self, py::args) {
        // This does the same as close. Returning None lets an exception from the with body go on.
        const std::lock_guard<std::mutex> lock(self.flight->busy);
        try {
          CloseFlight(self.flight.get());
        } catch (const FlightError& error) {
          Raise(error);
        }
      })
      .def_readonly("world", &PyFlight::world,
                    "terrain (33 x 33 heights, [row, column]), trees (x, y, z, diameter, object_id) and rocks "
                    "(x, y, z, diameter, length, theta, phi, object_id) as the world files hold them")
      .def_property_readonly("time",
                             [](const PyFlight& self) {
                               const std::lock_guard<std::mutex> lock(self.flight->busy);
                               return self.flight->state->time;
                             },
                             "the number of logged steps");
}
