% Structures linked through pointers in Octave: a list of 1000 nodes built, walked, changed and
% freed; a small binary search tree; values of every kind, sparse ones included, stored in targets
% and read back through ref, struct and copy.

% --- a list of 1000 nodes
count = 1000;
head = pointer();
for i = count:-1:1
  node = pointer();
  put(node, 'value', i);
  put(node, 'next', head);
  head = node;
end
walked = zeros(1, 0);
p = head;
while p ~= 0
  walked(end + 1) = ref(p, 'value');
  p = ref(p, 'next');
end
expect(isequal(walked, 1:count), 'the list is walked in order to its NULL end');
middle = head;
for i = 1:499
  middle = ref(middle, 'next');
end
put(middle, 'value', -1);
p = head;
for i = 1:499
  p = ref(p, 'next');
end
expect(ref(p, 'value') == -1 && p == middle, 'a change through a kept node is seen by a walk');
node = head;
while node ~= 0
  next = ref(node, 'next');
  free(node);
  node = next;
end
expect(head == 0 && middle == 0, 'every node is NULL after the list is freed');

% --- a binary search tree: insert, walk in order, find, free
keys = [50 30 70 20 40 60 80 35 65];
root = pointer();
for key = keys
  leaf = pointer(struct('key', key, 'left', pointer(), 'right', pointer()));
  if root == 0
    root = leaf;
    continue
  end
  at = root;
  while true
    side = 'right';
    if key < ref(at, 'key')
      side = 'left';
    end
    below = ref(at, side);
    if below == 0
      put(at, side, leaf);
      break
    end
    at = below;
  end
end
in_order = zeros(1, 0);
stack = {};
at = root;
while at ~= 0 || ~isempty(stack)
  while at ~= 0
    stack{end + 1} = at;
    at = ref(at, 'left');
  end
  at = stack{end};
  stack(end) = [];
  in_order(end + 1) = ref(at, 'key');
  at = ref(at, 'right');
end
expect(isequal(in_order, sort(keys)), 'the tree is walked in key order');
found = ref(ref(ref(root, 'left'), 'right'), 'left');
expect(ref(found, 'key') == 35, 'a node is reached through three stored pointers');
put(found, 'key', 36);
expect(ref(ref(ref(ref(root, 'left'), 'right'), 'left'), 'key') == 36, ...
       'a change through a found node is seen from the root');
nodes = {root};
freed = 0;
while ~isempty(nodes)
  at = nodes{end};
  nodes(end) = [];
  if at ~= 0
    nodes = [nodes {ref(at, 'left'), ref(at, 'right')}];
    free(at);
    freed = freed + 1;
  end
end
expect(freed == numel(keys) && root == 0 && found == 0, 'every node of the tree is freed');

% --- values of every kind come back as they were stored
inner = pointer(struct('z', 1));
values = {
  sparse([1 0 0; 0 0 0]), sparse(2, 5), sparse(3, 3), sparse([1i 0 0]), ...
  sparse(logical([1 0; 0 0])), struct('s', sparse([0 0 2])), {sparse(1, 4), 'a'}, ...
  struct('x', {}), zeros(1, 0), zeros(0, 3), cell(0, 2), reshape(1:24, 2, 3, 4), ...
  int8([1 -2]), uint64(2^60), single(3), 1 + 2i, true(2), ['ab'; 'cd'], '', ...
  {1, 'a', inner}, struct('a', {1, 2, 3}), struct('p', inner), containers.Map()};
for k = 1:numel(values)
  v = values{k};
  holder = put(pointer(), 'v', v);
  read = ref(holder, 'v');
  whole = struct(holder);
  copied = ref(copy(holder), 'v');
  same = @(w) strcmp(class(w), class(v)) && isequal(size(w), size(v)) && ...
              issparse(w) == issparse(v) && isequal(w, v);
  expect(same(read) && same(whole.v) && same(copied), ...
         sprintf('value %d (%s) comes back through ref, struct and copy', k, class(v)));
  target = pointer(struct('v', {v}));
  again = struct(target);
  expect(same(again.v), sprintf('value %d (%s) comes back from pointer(s)', k, class(v)));
end
f = put(pointer(), 'f', @sin);
g = ref(f, 'f');
expect(isa(g, 'function_handle') && g(0) == 0, 'a function handle comes back callable');
s = pointer(struct('m', sparse([0 0; 0 3])));
put(s, 'm', sparse(4, 4));
free(s);
expect(s == 0, 'a target holding sparse values is replaced and freed');
stored = ref(put(pointer(), 'v', {inner}), 'v');
expect(ref(stored{1}, 'z') == 1, 'a pointer stored in a cell in a target still reaches its target');

finish_checks();
