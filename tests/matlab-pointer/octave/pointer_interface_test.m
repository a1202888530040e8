% What an Octave user meets around the methods: field syntax refused with the call to use, extra
% outputs refused before anything is done, isequal agreeing with ==, the display of NULL, bound
% and invalid pointers and of pointer arrays, clearing, the help texts, and the README's Octave
% session.
too_many_outputs = 'Too many output arguments';
stale = ['Invalid pointer: it does not refer to a live pointer of this session (it was saved ' ...
         'in another session, or kept after the pointer methods were cleared from memory)'];

% --- field syntax: refused with the call that does it, nothing changed: {code, message}
p = pointer(struct('value', 1));
q = p;
n = pointer();
pair = [p n];
holder.link = p;
holder_cell = {p};
name = 'value';
read_message = ['Field access p.value is refused on a pointer: read the target''s field with ' ...
                'ref(p, ''value'')'];
write_message = ['Field assignment p.value = ... is refused on a pointer: write the target''s ' ...
                 'field with put(p, ''value'', value)'];
cases = {
  'p.value',                  read_message
  'x = p.value;',             read_message
  'p.(name)',                 read_message
  'n.value',                  read_message
  'pair(1).value',            read_message
  'pair.value',               read_message
  'holder.link.value',        read_message
  'holder_cell{1}.value',     read_message
  'p.value = 3;',             write_message
  'p.(name) = 3;',            write_message
  'n.value = 3;',             write_message
  'pair(1).value = 3;',       write_message
  'holder.link.value = 3;',   write_message
  'holder_cell{1}.value = 3;', write_message
  'p.value.deeper = 3;',      write_message
};
for k = 1:rows(cases)
  expect_error(cases{k, 1}, cases{k, 2}, sprintf('"%s"', cases{k, 1}));
end
% Octave refuses a field assigned to a whole array of objects itself, before the class sees it.
refused = false;
try
  pair.value = 3;
catch
  refused = true;
end
expect(refused && isequal(size(pair), [1 2]) && pair(1) == p && pair(2) == 0, ...
       'pair.value = 3 on a pointer array is refused and changes nothing');
expect(ref(q, 'value') == 1 && n == 0, 'refused field syntax leaves the targets and NULL alone');
expect(isa(p, 'pointer') && isequal(size(p), [1 1]) && p == q, 'refused field syntax leaves p as it was');
joined = [p q n];
expect(isequal(size(joined), [1 3]) && joined(3) == 0, 'pointers join after refused field syntax');
expect(isa(holder.link, 'pointer') && holder.link == p && holder_cell{1} == p, ...
       'refused field syntax leaves the struct and cell that hold p alone');

% --- indexing a pointer array still works
arr = [p n];
expect(arr(1) == p && arr(end) == 0 && arr(1, 2) == 0, 'p(k) and p(end) give elements');
arr(3) = p;
expect(isequal(size(arr), [1 3]) && arr(3) == p, 'p(k) = q stores an element');
arr(1) = [];
expect(isequal(size(arr), [1 2]) && arr(1) == 0 && arr(2) == p, 'p(k) = [] removes an element');
expect(p(1) == p, 'p(1) of a single pointer is p');

% --- outputs beyond the method's are refused before it acts: {code, what still holds after it}
r = pointer(struct('a', 1));
r_copy = r;
z = pointer();
cases = {
  'x = free(r);',                   @() r ~= 0 && ref(r_copy, 'a') == 1
  '[x, y] = free(r);',              @() r ~= 0 && ref(r_copy, 'a') == 1
  '[a, b] = put(r, ''a'', 5);',     @() ref(r, 'a') == 1
  '[a, b] = put(r, ''new'', 5);',   @() isequal(fieldnames(struct(r)), {'a'})
  '[a, b] = put(z, ''a'', 5);',     @() z == 0
  '[a, b] = ref(r, ''a'');',        @() ref(r, 'a') == 1
  '[a, b] = struct(r);',            @() ref(r, 'a') == 1
  '[a, b] = copy(r);',              @() ref(r, 'a') == 1
  '[a, b] = eq(r, r);',             @() r == r_copy
  '[a, b] = ne(r, 0);',             @() r ~= 0
  '[a, b] = pointer();',            @() true
};
for k = 1:rows(cases)
  clear a b x y
  expect_error(cases{k, 1}, too_many_outputs, sprintf('"%s"', cases{k, 1}));
  expect(cases{k, 2}(), sprintf('"%s" changes nothing', cases{k, 1}));
  expect(~exist('a', 'var') && ~exist('x', 'var'), sprintf('"%s" assigns nothing', cases{k, 1}));
end
returned = put(r, 'a', 2);
expect(returned == r && ref(r_copy, 'a') == 2, 'put with one output still stores and gives p');
free(r);
expect(r_copy == 0, 'free with no output still frees');

% --- isequal agrees with ==: {a, b, equal}
bound = pointer(struct('x', 1));
same_box = bound;
twin = pointer(struct('x', 1));
null1 = pointer();
null2 = pointer();
freed = pointer(struct('x', 1));
free(freed);
cases = {
  null1,     null2,     true
  pointer(), pointer(), true
  bound,     bound,     true
  bound,     same_box,  true
  bound,     pointer(bound), true
  bound,     twin,      false
  bound,     copy(bound), false
  bound,     null1,     false
  freed,     null1,     true
  bound,     0,         false
  0,         bound,     false
  null1,     0,         true
  0,         null1,     true
  null1,     -0,        true
};
for k = 1:rows(cases)
  [a, b, equal] = cases{k, :};
  expect(isequal(a, b) == equal && (a == b) == equal && isequal(b, a) == equal, ...
         sprintf('isequal and == agree on pair %d', k));
end
% pairs that == refuses are not equal
for other = {1, [], [0 0], false, int8(0), 'a', {}, struct('data', 0), @() 0, {null1}}
  expect(~isequal(null1, other{1}) && ~isequal(other{1}, null1), ...
         sprintf('isequal of a NULL pointer and a %s is false', class(other{1})));
end
expect_error(@() isequal(null1), 'Not enough inputs', 'isequal of one pointer');
% arrays, several inputs, and pointers inside structs and cells
expect(isequal([bound null1], [same_box null2]), 'pointer arrays compare element by element');
expect(~isequal([bound null1], [null1 bound]) && ~isequal([bound null1], [bound; null1]), ...
       'pointer arrays in another order or shape differ');
expect(isequal(null1, null2, pointer(), 0) && ~isequal(null1, null2, bound), ...
       'isequal of several inputs compares each with the first');
expect(isequal(struct('next', null1), struct('next', null2)) && ...
       ~isequal(struct('next', bound), struct('next', twin)), ...
       'isequal compares pointers inside structs as ==');
expect(isequal({null1, 1}, {null2, 1}) && ~isequal({bound}, {twin}), ...
       'isequal compares pointers inside cells as ==');
expect(isequal(struct(bound), struct(twin)), 'targets with equal fields are equal as structs');

% --- the display: {value, what disp shows}
shown = pointer(struct('value', 1, 'name', 'node', 'flag', true, 'grid', magic(3), ...
                       'next', pointer(), 'note', repmat('a', 1, 61), 'cells', {{1, 2}}));
put(shown, 'self', shown);
put(shown, 'other', bound);
list_head = put(pointer(), 'next', shown);
cases = {
  pointer(), sprintf('  NULL pointer\n')
  freed,     sprintf('  NULL pointer\n')
  pointer(struct('value', 1)), sprintf('  pointer to a 1x1 struct with fields:\n\n    value: 1\n')
  shown, sprintf(['  pointer to a 1x1 struct with fields:\n\n' ...
                  '    value: 1\n' ...
                  '    name: ''node''\n' ...
                  '    flag: 1\n' ...
                  '    grid: [3x3 double]\n' ...
                  '    next: NULL pointer\n' ...
                  '    note: [1x61 char]\n' ...
                  '    cells: [1x2 cell]\n' ...
                  '    self: pointer to a 1x1 struct with fields value, name, flag, grid, next, ' ...
                  'note, cells, self, other\n' ...
                  '    other: pointer to a 1x1 struct with fields x\n'])
  list_head, sprintf(['  pointer to a 1x1 struct with fields:\n\n' ...
                      '    next: pointer to a 1x1 struct with fields value, name, flag, grid, ' ...
                      'next, note, cells, self, other\n'])
  pointer(struct()), sprintf('  pointer to a 1x1 struct with no fields\n')
  pointer(struct('x', {1, 2, 3})), sprintf('  pointer to a 1x3 struct array with fields x\n')
  pointer(struct('x', {}, 'y', {})), sprintf('  pointer to a 0x0 struct array with fields x, y\n')
  [bound null1], sprintf(['  1x2 pointer array:\n\n' ...
                          '    (1,1): pointer to a 1x1 struct with fields x\n' ...
                          '    (1,2): NULL pointer\n'])
  [null1; bound], sprintf(['  2x1 pointer array:\n\n' ...
                           '    (1,1): NULL pointer\n' ...
                           '    (2,1): pointer to a 1x1 struct with fields x\n'])
};
for k = 1:rows(cases)
  text = evalc('disp(cases{k, 1})');
  expect(strcmp(text, cases{k, 2}), sprintf('display %d shows:\n%s', k, text));
  expect(strcmp(disp(cases{k, 1}), cases{k, 2}), sprintf('display %d as text', k));
end
none = [bound null1];
none = none(1, []);
text = evalc('disp(none)');
expect(strcmp(text, sprintf('  1x0 pointer array\n')), sprintf('an empty pointer array shows:\n%s', text));
text = evalc('null1');
expect(strcmp(text, sprintf('null1 =\n\n  NULL pointer\n\n')), ...
       sprintf('a pointer typed without a semicolon shows:\n%s', text));
kept = pointer(struct('x', 1));
kept_pair = [kept pointer()];
clear functions
text = evalc('disp(kept)');
expect(strcmp(text, ['  ' stale sprintf('\n')]), sprintf('a stale pointer shows:\n%s', text));
text = evalc('disp(kept_pair)');
expect(strcmp(text, sprintf('  1x2 pointer array:\n\n    (1,1): %s\n    (1,2): %s\n', stale, stale)), ...
       sprintf('a stale pointer array shows:\n%s', text));

% --- clearing in Octave: "clear mex" leaves the plug-ins loaded, "clear -f" unloads them
kept = pointer(struct('x', 2));
clear mex
expect(ref(kept, 'x') == 2, 'pointers keep working after clear mex');
clear -f
expect_error(@() ref(kept, 'x'), stale, 'ref after clear -f');

% --- help: a text for every method, and the class's lists them and says to free targets
methods_of_class = {'pointer', 'ref', 'put', 'struct', 'copy', 'free', 'eq', 'ne', 'isequal', ...
                    'disp', 'subsref', 'subsasgn'};
expect(isempty(setxor(methods('pointer'), methods_of_class)), 'the class has the methods listed here');
class_help = get_help_text('pointer');
for method = methods_of_class
  [text, format] = get_help_text(['@pointer/' method{1}]);
  expect(strcmp(format, 'plain text') && numel(strtrim(text)) > 20, ...
         sprintf('help @pointer/%s has a text', method{1}));
  expect(~isempty(regexp(class_help, ['\<' method{1} '\>'], 'once')), ...
         sprintf('help pointer names %s', method{1}));
end
expect(~isempty(strfind(class_help, 'Call free(p) on each target you no longer need')), ...
       'help pointer says that targets must be freed');
expect(~isempty(strfind(class_help, 'help @pointer/NAME')), 'help pointer says how to reach a method''s help');

% --- the README's Octave session, as Octave shows it
session = evalc(strjoin({
  'p = pointer(struct(''value'', 1, ''name'', ''a''))'
  'put(p, ''next'', pointer());  [p pointer()]'
  'try, p.value = 3, catch err, disp(err.message), end'
  'try, p.value, catch err, disp(err.message), end'
  'isequal(pointer(), pointer())'
  'free(p);  p'}, "\n"));
shown = sprintf(['p =\n\n' ...
                 '  pointer to a 1x1 struct with fields:\n\n' ...
                 '    value: 1\n' ...
                 '    name: ''a''\n\n' ...
                 'ans =\n\n' ...
                 '  1x2 pointer array:\n\n' ...
                 '    (1,1): pointer to a 1x1 struct with fields value, name, next\n' ...
                 '    (1,2): NULL pointer\n\n' ...
                 '%s\n%s\n' ...
                 'ans = 1\n' ...
                 'p =\n\n' ...
                 '  NULL pointer\n\n'], write_message, read_message);
expect(strcmp(session, shown), sprintf('the README''s Octave session shows:\n%s', session));

finish_checks();
