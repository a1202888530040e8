// Building and walking a list of 1000 structs linked through pointers, through our MEX host: the
// same calls as the list in octave_list_bench.m, so the two figures stand side by side.
//   head = pointer(); for i = 1000:-1:1, node = pointer(); put(node, 'value', i);
//   put(node, 'next', head); head = node; end
//   p = head; while p ~= 0, ref(p, 'value'); p = ref(p, 'next'); end
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mex_host.h"

namespace {

constexpr int kNodes = 1000;

// Values that the benchmark made; released together, as a cleared workspace would be.
struct Workspace {
  std::vector<mxArray*> values;
  // Returns its argument, so a value can be created and kept in one expression.
  mxArray* Keep(mxArray* value) {
    values.push_back(value);
    return value;
  }
  // Empties the vector after destroying, so a second Clear destroys nothing twice.
  void Clear() {
    for (mxArray* value : values) {
      mxDestroyArray(value);
    }
    values.clear();
  }
};

// Aborts the whole process on any failed call. It keeps every output in `workspace` and returns
// the first one, or nullptr when there are none, as with free called with nlhs 0.
mxArray* Call(MexClassFolder& folder, Workspace& workspace, const char* method,
              const std::vector<const mxArray*>& inputs, int nlhs = 1) {
  MexCallResult result = CallMexMethod(folder, method, nlhs, inputs);
  if (!result.ok) {
    std::fprintf(stderr, "%s failed: %s\n", method, result.error.c_str());
    std::abort();
  }
  for (mxArray* output : result.outputs) {
    workspace.Keep(output);
  }
  return result.outputs.empty() ? nullptr : result.outputs[0];
}

mxArray* BuildList(MexClassFolder& folder, Workspace& workspace, const mxArray* value_name,
                   const mxArray* next_name) {
  // The walk and the free loop stop at the first pointer that ne reports equal to zero. The list
  // ends at this first pointer, which is never passed to free.
  mxArray* head = Call(folder, workspace, "pointer", {});
  // Counting down while pushing at the front leaves the values 1 to 1000 in order from the head,
  // so a walk sums to 500500.
  for (int i = kNodes; i >= 1; --i) {
    mxArray* node = Call(folder, workspace, "pointer", {});
    mxArray* value = workspace.Keep(mxCreateDoubleScalar(i));
    Call(folder, workspace, "put", {node, value_name, value});
    Call(folder, workspace, "put", {node, next_name, head});
    head = node;
  }
  return head;
}

double WalkList(MexClassFolder& folder, Workspace& workspace, const mxArray* head,
                const mxArray* zero, const mxArray* value_name, const mxArray* next_name) {
  double sum = 0.0;
  const mxArray* p = head;
  // Every ne and ref output is kept, so one walk of 1000 nodes leaves 1001 ne results and 2000 ref
  // results in the workspace.
  while (mxGetLogicals(Call(folder, workspace, "ne", {p, zero}))[0]) {
    sum += mxGetScalar(Call(folder, workspace, "ref", {p, value_name}));
    p = Call(folder, workspace, "ref", {p, next_name});
  }
  return sum;
}

void FreeList(MexClassFolder& folder, Workspace& workspace, const mxArray* head,
              const mxArray* zero, const mxArray* next_name) {
  const mxArray* node = head;
  while (mxGetLogicals(Call(folder, workspace, "ne", {node, zero}))[0]) {
    // Reads next before freeing the node it came from.
    const mxArray* next = Call(folder, workspace, "ref", {node, next_name});
    Call(folder, workspace, "free", {node}, 0);
    node = next;
  }
}

struct Session {
  MexClassFolder folder = OpenClassFolder(POINTER_CLASS_DIR);
  Workspace workspace;
  mxArray* zero = mxCreateDoubleScalar(0.0);
  mxArray* value_name = mxCreateString("value");
  mxArray* next_name = mxCreateString("next");
  // Destroys the workspace's arrays before clearing the class folder.
  ~Session() {
    workspace.Clear();
    mxDestroyArray(zero);
    mxDestroyArray(value_name);
    mxDestroyArray(next_name);
    ClearClassFolder(folder);
  }
};

// Only building is timed; freeing the nodes and clearing the workspace run with timing paused.
void BM_ListBuild(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    mxArray* head = BuildList(session.folder, session.workspace, session.value_name, session.next_name);
    benchmark::DoNotOptimize(head);
    state.PauseTiming();
    FreeList(session.folder, session.workspace, head, session.zero, session.next_name);
    session.workspace.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond);

void BM_ListWalk(benchmark::State& state) {
  Session session;
  // The list's own arrays live apart from session.workspace, so clearing that workspace after each
  // walk leaves the list intact.
  Workspace list;
  mxArray* head = BuildList(session.folder, list, session.value_name, session.next_name);
  for (auto _ : state) {
    double sum = WalkList(session.folder, session.workspace, head, session.zero,
                          session.value_name, session.next_name);
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    session.workspace.Clear();
    state.ResumeTiming();
  }
  // Outputs of this FreeList go into session.workspace, which the Session destructor clears.
  FreeList(session.folder, session.workspace, head, session.zero, session.next_name);
  list.Clear();
}
BENCHMARK(BM_ListWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
