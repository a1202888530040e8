% The class "pointer" in Octave through its public methods: the constructor forms, aliasing
% through copies and through pointers stored in targets, put, struct, copy, free and comparisons,
% and the README's session as Octave shows it.

% --- constructor forms
n = pointer();
expect(isa(n, 'pointer') && n == 0 && 0 == n && ~(n ~= 0), 'pointer() is a NULL pointer');
s = struct('value', 1, 'name', 'a');
p = pointer(s);
expect(p ~= 0 && isequal(struct(p), s), 'pointer(s) refers to a copy of s');
s.value = 2;
expect(ref(p, 'value') == 1, 'changing s after pointer(s) leaves the target alone');
q = pointer(p);
expect(q == p, 'pointer(p) gives the same box');
put(q, 'value', 5);
expect(ref(p, 'value') == 5, 'a change through pointer(p) is seen through p');
expect(pointer(s) ~= pointer(s), 'each pointer(s) makes a new box');
arr = struct('x', {1, 2, 3});
pa = pointer(arr);
expect(ref(pa, 'x') == 1 && isequal(struct(pa), arr), ...
       'a struct array is kept whole and ref reads its first element');
put(pa, 'x', 10);
t = struct(pa);
expect(isequal([t.x], [10 2 3]), 'put writes the first element of a struct array');
empty = pointer(struct('x', {}));
expect(empty ~= 0 && isempty(struct(empty)), 'an empty struct array becomes a target with no elements');
pointer(s);
expect(isa(ans, 'pointer'), 'pointer(s) gives its result when no output is asked for');

% --- aliasing through copies
a = pointer(struct('v', 1));
b = a;
c = b;
put(c, 'v', 2);
expect(ref(a, 'v') == 2 && ref(b, 'v') == 2, 'a change through one copy is seen through every copy');
put(a, 'w', 'new');
expect(strcmp(ref(c, 'w'), 'new'), 'a field added through one copy is seen through every copy');
r = put(a, 'v', 3);
expect(r == a && ref(c, 'v') == 3, 'put gives back the same pointer');

% --- aliasing through pointers stored in targets
shared = pointer(struct('count', 0));
holder1 = pointer(struct('link', shared));
holder2 = put(pointer(), 'link', shared);
put(ref(holder1, 'link'), 'count', 7);
expect(ref(shared, 'count') == 7 && ref(ref(holder2, 'link'), 'count') == 7, ...
       'pointers stored in targets reach the same target');
expect(ref(holder1, 'link') == shared, 'a stored pointer read back is the same box');
whole = struct(holder1);
expect(isa(whole.link, 'pointer') && whole.link == shared, 'struct keeps stored pointers as references');
cell_holder = put(pointer(), 'links', {shared, 1});
links = ref(cell_holder, 'links');
expect(links{1} == shared, 'a pointer stored inside a cell is the same box');
duplicate = copy(holder1);
put(ref(duplicate, 'link'), 'count', 8);
expect(duplicate ~= holder1 && ref(shared, 'count') == 8, ...
       'copy copies the target, not what its pointers refer to');

% --- put on a NULL pointer binds every copy
z = pointer();
z1 = z;
z2 = z1;
returned = put(z1, 'x', 3);
expect(z ~= 0 && z2 ~= 0 && returned == z, 'put on a NULL pointer binds every copy of it');
expect(ref(z, 'x') == 3 && ref(z2, 'x') == 3, 'every copy of a bound NULL pointer reads the value');
expect(isequal(fieldnames(struct(z)), {'x'}), 'the new target holds just that field');

% --- free makes every copy NULL
f = pointer(struct('x', 1));
f1 = f;
kept = put(pointer(), 'p', f);
value_before = ref(f, 'x');
free(f1);
expect(f == 0 && f1 == 0 && ref(kept, 'p') == 0, 'free makes every copy NULL, also one stored in a target');
expect(f == f1 && f ~= kept, 'NULL copies are equal to each other only');
expect(value_before == 1, 'a value read before free stays valid');
expect(isempty(fieldnames(struct(f))), 'struct of a freed pointer has no fields');
free(f);
expect(f == 0, 'free twice leaves the pointer NULL');
put(f, 'y', 4);
expect(ref(f1, 'y') == 4, 'put after free binds the box again, for every copy');

% --- struct and copy give independent values
g = pointer(struct('x', 1));
gs = struct(g);
gs.x = 9;
expect(ref(g, 'x') == 1, 'struct gives an independent copy');
gc = copy(g);
put(gc, 'x', 5);
expect(ref(g, 'x') == 1 && ref(gc, 'x') == 5 && gc ~= g, 'copy makes an independent pointer');
nc = copy(pointer());
expect(nc == 0, 'copy of a NULL pointer is NULL');
ns = struct(pointer());
expect(isstruct(ns) && isequal(size(ns), [1 1]) && isempty(fieldnames(ns)), ...
       'struct of a NULL pointer is a 1 x 1 struct with no fields');
plain = struct('next', g);
expect(isstruct(plain) && plain.next == g, 'struct(''next'', p) is Octave''s own struct');

% --- comparisons
x1 = pointer(struct('a', 1));
x2 = pointer(struct('a', 1));
expect(islogical(x1 == x2) && ~(x1 == x2) && x1 ~= x2, 'pointers to equal structs in two boxes differ');
expect(x1 == x1 && ~(x1 ~= x1), 'a pointer equals itself');
expect(pointer() == pointer(), 'NULL pointers are equal');
expect(~(x1 == 0) && ~(0 == x1) && x1 ~= 0 && 0 ~= x1, 'a bound pointer is not 0');

% --- the README's sessions, as Octave shows them
session = evalc(strjoin({
  'p = pointer(struct(''value'', 1));   % a pointer to a copy of the struct'
  'q = p;  put(q, ''value'', 2);         % changed through one copy ...'
  'ref(p, ''value'')                     % ... seen through every copy'
  'free(p);  q == 0                    % every copy is now NULL'}, "\n"));
expect(strcmp(session, sprintf('ans = 2\nans = 1\n')), sprintf('the short session shows:\n%s', session));
session = evalc(strjoin({
  'head = pointer();'
  'for i = 3:-1:1'
  '  node = pointer(struct(''value'', i));'
  '  node = put(node, ''next'', head);'
  '  head = node;'
  'end'
  'p = head; while p ~= 0, disp(ref(p, ''value'')); p = ref(p, ''next''); end'
  'q = head;'
  'put(q, ''value'', 10); ref(head, ''value'')'
  's = struct(head);'
  'c = copy(head); c == head'
  'free(head); [head == 0, q == 0]'
  'try, ref(q, ''value''), catch err, disp(err.message), end'}, "\n"));
shown = sprintf('1\n2\n3\nans = 10\nans = 0\nans =\n\n  1  1\n\nref: Pointer is NULL\n');
expect(strcmp(session, shown), sprintf('the README session shows:\n%s', session));

finish_checks();
