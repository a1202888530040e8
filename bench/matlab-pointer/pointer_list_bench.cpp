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
  mxArray* Keep(mxArray* value) {
    values.push_back(value);
    return value;
  }
  void Clear() {
    for (mxArray* value : values) {
      mxDestroyArray(value);
    }
    values.clear();
  }
};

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

mxArray* BuildList(MexClassFolder& folder, Workspace& workspace, const mxArray* valueName,
                   const mxArray* nextName) {
  mxArray* head = Call(folder, workspace, "pointer", {});
  for (int i = kNodes; i >= 1; --i) {
    mxArray* node = Call(folder, workspace, "pointer", {});
    mxArray* value = workspace.Keep(mxCreateDoubleScalar(i));
    Call(folder, workspace, "put", {node, valueName, value});
    Call(folder, workspace, "put", {node, nextName, head});
    head = node;
  }
  return head;
}

double WalkList(MexClassFolder& folder, Workspace& workspace, const mxArray* head,
                const mxArray* zero, const mxArray* valueName, const mxArray* nextName) {
  double sum = 0.0;
  const mxArray* p = head;
  while (mxGetLogicals(Call(folder, workspace, "ne", {p, zero}))[0]) {
    sum += mxGetScalar(Call(folder, workspace, "ref", {p, valueName}));
    p = Call(folder, workspace, "ref", {p, nextName});
  }
  return sum;
}

void FreeList(MexClassFolder& folder, Workspace& workspace, const mxArray* head,
              const mxArray* zero, const mxArray* nextName) {
  const mxArray* node = head;
  while (mxGetLogicals(Call(folder, workspace, "ne", {node, zero}))[0]) {
    const mxArray* next = Call(folder, workspace, "ref", {node, nextName});
    Call(folder, workspace, "free", {node}, 0);
    node = next;
  }
}

struct Session {
  MexClassFolder folder = OpenClassFolder(POINTER_CLASS_DIR);
  Workspace workspace;
  mxArray* zero = mxCreateDoubleScalar(0.0);
  mxArray* valueName = mxCreateString("value");
  mxArray* nextName = mxCreateString("next");
  ~Session() {
    workspace.Clear();
    mxDestroyArray(zero);
    mxDestroyArray(valueName);
    mxDestroyArray(nextName);
    ClearClassFolder(folder);
  }
};

void BM_ListBuild(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    mxArray* head = BuildList(session.folder, session.workspace, session.valueName, session.nextName);
    benchmark::DoNotOptimize(head);
    state.PauseTiming();
    FreeList(session.folder, session.workspace, head, session.zero, session.nextName);
    session.workspace.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond);

void BM_ListWalk(benchmark::State& state) {
  Session session;
  Workspace list;
  mxArray* head = BuildList(session.folder, list, session.valueName, session.nextName);
  for (auto _ : state) {
    double sum = WalkList(session.folder, session.workspace, head, session.zero,
                          session.valueName, session.nextName);
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    session.workspace.Clear();
    state.ResumeTiming();
  }
  FreeList(session.folder, session.workspace, head, session.zero, session.nextName);
  list.Clear();
}
BENCHMARK(BM_ListWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
