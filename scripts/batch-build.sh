# Sourced by the batch launchers (batch.sh, batch-slurm.sh) with `top` and `build` set: builds
# zorvik and zorvik-batch (and zorvik-export where the tree has it) into $build only when they are
# not built yet, so that a batch resumed later flies the same program, and sets `build` to its
# full path. Returns 2 when the build fails.
has_export_target() {
  [ -f "$build/CMakeCache.txt" ] && cmake --build "$build" --target help 2> /dev/null | grep -q 'zorvik-export'
}
if [ ! -x "$build/zorvik" ] || [ ! -x "$build/zorvik-batch" ] || { [ ! -x "$build/zorvik-export" ] && has_export_target; }; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null || return 2
  targets=(zorvik zorvik-batch)
  if has_export_target; then targets+=(zorvik-export); fi
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" || return 2
fi
build="$(cd "$build" && pwd)"
