% Times building and walking a list of 1000 structs linked through pointers in GNU Octave: the
% same calls as pointer_list_bench.cpp makes through our MEX host. Prints the median of 20 runs,
% in wall-clock time and in the CPU time of the Octave process (the figure that stays put when other
% work shares the machine, like the CPU column of Google Benchmark).
%   octave --no-gui --norc --no-window-system --eval \
%     "addpath('build/octave'); source('bench/matlab-pointer/octave_list_bench.m')"
runs = 20;
count = 1000;
build_ms = zeros(1, runs);
walk_ms = zeros(1, runs);
build_cpu_ms = zeros(1, runs);
walk_cpu_ms = zeros(1, runs);
for run_index = 1:runs
  started = tic();
  started_cpu = cputime();
  head = pointer();
  for i = count:-1:1
    node = pointer();
    put(node, 'value', i);
    put(node, 'next', head);
    head = node;
  end
  build_ms(run_index) = 1000 * toc(started);
  build_cpu_ms(run_index) = 1000 * (cputime() - started_cpu);
  started = tic();
  started_cpu = cputime();
  total = 0;
  p = head;
  while p ~= 0
    total = total + ref(p, 'value');
    p = ref(p, 'next');
  end
  walk_ms(run_index) = 1000 * toc(started);
  walk_cpu_ms(run_index) = 1000 * (cputime() - started_cpu);
  if total ~= count * (count + 1) / 2
    error('the walk summed %d', total);
  end
  node = head;
  while node ~= 0
    next = ref(node, 'next');
    free(node);
    node = next;
  end
end
printf('Octave %s, %d nodes, median of %d runs: build %.1f ms (CPU %.1f ms), walk %.1f ms (CPU %.1f ms)\n', ...
       version(), count, runs, median(build_ms), median(build_cpu_ms), median(walk_ms), ...
       median(walk_cpu_ms));
