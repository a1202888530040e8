% Every message of the README in Octave, refused calls changing nothing, the truncation warning,
% names holding char(0), pointer arrays, and pointers whose address this session does not hold
% (edited or foreign saved files, pointers kept across "clear functions").
invalid_name = ['Invalid field name: it must start with a letter and hold only letters, digits ' ...
                'and underscores, at most 63 characters'];
not_comparable = 'Both inputs must be pointers or one of them is pointer and other is scalar 0 (= NULL)';
damaged = 'Invalid pointer: its address data is damaged';
stale = ['Invalid pointer: it does not refer to a live pointer of this session (it was saved ' ...
         'in another session, or kept after the pointer methods were cleared from memory)'];
array_message = 'Input must be a single pointer, not a pointer array';

p = pointer(struct('x', 1, 'y', 'text'));
null = pointer();
empty = pointer(struct('x', {}));
before = struct(p);

% --- wrong inputs: {code, message}
cases = {
  @() pointer(struct('a', 1), struct('a', 1)), 'Too many inputs'
  @() ref(p, 'x', 1),                          'Too many inputs'
  @() put(p, 'x', 1, 2),                       'Too many inputs'
  @() struct(p, p),                            'Too many inputs'
  @() copy(p, p),                              'Too many inputs'
  @() free(p, p),                              'Too many inputs'
  @() eq(p, p, p),                             'Too many inputs'
  @() ne(p, 0, 0),                             'Too many inputs'
  @() ref(p),                                  'Not enough inputs'
  @() put(p, 'x'),                             'Not enough inputs'
  @() put(p),                                  'Not enough inputs'
  @() eq(p),                                   'Not enough inputs'
  @() ne(p),                                   'Not enough inputs'
  '[a, b] = pointer();',                       'Too many output arguments'
  @() pointer(5),                              'Input must be struct or pointer'
  @() pointer('s'),                            'Input must be struct or pointer'
  @() pointer({struct('a', 1)}),               'Input must be struct or pointer'
  @() pointer(@sin),                           'Input must be struct or pointer'
  @() pointer(int8(1)),                        'Input must be struct or pointer'
  @() pointer(containers.Map()),               'Input must be struct or pointer'
  @() ref(5, p),                               'Input must be pointer'
  @() ref(struct('data', 1), p),               'Input must be pointer'
  @() put(1, 'x', p),                          'Input must be pointer'
  @() ref(null, 'x'),                          'Pointer is NULL'
  @() ref(null, 5),                            'Pointer is NULL'
  @() ref(p, 'z'),                             'Reference to non-existent field'
  @() ref(p, 'X'),                             'Reference to non-existent field'
  @() ref(p, ''),                              'Reference to non-existent field'
  @() ref(p, ['x' char(0)]),                   'Reference to non-existent field'
  @() ref(p, ['x' char(0) 'zzz']),             'Reference to non-existent field'
  @() ref(p, 5),                               'Field name must be a char array'
  @() ref(p, {'x'}),                           'Field name must be a char array'
  @() put(p, 5, 1),                            'Field name must be a char array'
  @() put(p, p, 1),                            'Field name must be a char array'
  @() ref(empty, 'x'),                         'Pointer target has no elements'
  @() put(empty, 'x', 1),                      'Pointer target has no elements'
  @() put(empty, 'new', 1),                    'Pointer target has no elements'
  @() p == 1,                                  not_comparable
  @() 1 ~= p,                                  not_comparable
  @() p == 'a',                                not_comparable
  @() p == [0 0],                              not_comparable
  @() p == int8(0),                            not_comparable
  @() p == {},                                 not_comparable
  @() p == struct('data', 0),                  not_comparable
};
for k = 1:rows(cases)
  expect_error(cases{k, 1}, cases{k, 2}, sprintf('case %d', k));
end
for name = {'', '1abc', '_x', 'a b', 'a-b', 'x.y', repmat('a', 1, 64), ['a' char(0) 'b'], ...
            ['x' char(0)], [char(0) 'x']}
  expect_error(@() put(p, name{1}, 99), invalid_name, sprintf('put(p, "%s")', name{1}));
  expect_error(@() put(null, name{1}, 99), invalid_name, sprintf('put(NULL, "%s")', name{1}));
end
expect(isequal(struct(p), before), 'refused calls leave the target as it was');
expect(null == 0, 'refused calls leave a NULL pointer NULL');
expect(isempty(struct(empty)), 'refused calls leave an empty target empty');
longest = repmat('a', 1, 63);
put(p, longest, 3);
expect(ref(p, longest) == 3, 'a name of 63 characters is taken');

% --- a name of several rows is truncated with a warning, as MATLAB does
q = pointer(struct('ac', 3));
[value, warned] = value_and_warning(@() ref(q, ['ab'; 'cd']));
expect(value == 3 && strcmp(warned, 'Not enough space. String is truncated.'), ...
       'ref reads [''ab''; ''cd''] as ''ac'' with the truncation warning');
[value, warned] = value_and_warning(@() put(q, ['xy'; 'zw'], 4));
expect(value == q && strcmp(warned, 'Not enough space. String is truncated.'), ...
       'put truncates a name of several rows with the warning');
expect(ref(q, 'xz') == 4, 'put stored the truncated name');

% --- pointer arrays: refused by every method, their elements left alone
a = pointer(struct('a', 1));
b = pointer(struct('b', 2));
for pair = {[a b], [a; a], [pointer() pointer()]}
  pq = pair{1};
  expect_error(@() free(pq), array_message, 'free of a pointer array');
  expect_error(@() ref(pq, 'b'), array_message, 'ref of a pointer array');
  expect_error(@() put(pq, 'c', 1), array_message, 'put of a pointer array');
  expect_error(@() struct(pq), array_message, 'struct of a pointer array');
  expect_error(@() copy(pq), array_message, 'copy of a pointer array');
  expect_error(@() pointer(pq), array_message, 'pointer of a pointer array');
  expect_error(@() pq == 0, array_message, 'pointer array == 0');
  expect_error(@() pq ~= a, array_message, 'pointer array ~= pointer');
end
expect(ref(a, 'a') == 1 && ref(b, 'b') == 2, 'the elements of refused pointer arrays are untouched');

% --- saved pointers: edited (damaged address data) and foreign (unknown address)
file = [tempname() '.txt'];
saved = pointer(struct('x', 5));
save('-text', file, 'saved');
text = fileread(file);
address = '# type: uint8 matrix\n# ndims: 2\n 8 1\n( \d+\n){8}';
expect(~isempty(regexp(text, address, 'once')), 'a saved pointer holds an 8 x 1 uint8 address');
forms = {
  '# type: uint8 matrix\n# ndims: 2\n 4 1\n 1\n 2\n 3\n 4\n',                     damaged
  '# type: uint8 matrix\n# ndims: 2\n 1 8\n 1 2 3 4 5 6 7 8\n',                   damaged
  '# type: matrix\n# rows: 8\n# columns: 1\n 1\n 2\n 3\n 4\n 5\n 6\n 7\n 8\n',     damaged
  '# type: uint8 matrix\n# ndims: 2\n 8 1\n 17\n 17\n 17\n 17\n 17\n 17\n 0\n 0\n', stale
  '# type: uint8 matrix\n# ndims: 2\n 8 1\n 0\n 0\n 0\n 0\n 0\n 0\n 0\n 0\n',      stale
};
for k = 1:rows(forms)
  fid = fopen(file, 'w');
  fputs(fid, regexprep(text, address, forms{k, 1}));
  fclose(fid);
  loaded = load(file);
  bad = loaded.saved;
  expect(isa(bad, 'pointer'), sprintf('edited file %d loads as a pointer', k));
  expect_error(@() ref(bad, 'x'), forms{k, 2}, sprintf('ref of edited pointer %d', k));
  expect_error(@() put(bad, 'x', 1), forms{k, 2}, sprintf('put of edited pointer %d', k));
  expect_error(@() struct(bad), forms{k, 2}, sprintf('struct of edited pointer %d', k));
  expect_error(@() copy(bad), forms{k, 2}, sprintf('copy of edited pointer %d', k));
  expect_error(@() free(bad), forms{k, 2}, sprintf('free of edited pointer %d', k));
  expect_error(@() pointer(bad), forms{k, 2}, sprintf('pointer of edited pointer %d', k));
  expect_error(@() bad == 0, forms{k, 2}, sprintf('edited pointer %d == 0', k));
  expect_error(@() saved ~= bad, forms{k, 2}, sprintf('pointer ~= edited pointer %d', k));
end
delete(file);
expect(ref(saved, 'x') == 5, 'the saved pointer itself still works');

% --- pointers kept across "clear functions" are refused; new ones work
kept = pointer(struct('x', 7));
kept_null = pointer();
clear functions
for old = {kept, kept_null}
  expect_error(@() ref(old{1}, 'x'), stale, 'ref after clear functions');
  expect_error(@() put(old{1}, 'x', 1), stale, 'put after clear functions');
  expect_error(@() struct(old{1}), stale, 'struct after clear functions');
  expect_error(@() copy(old{1}), stale, 'copy after clear functions');
  expect_error(@() free(old{1}), stale, 'free after clear functions');
  expect_error(@() old{1} == 0, stale, '== after clear functions');
end
fresh = pointer(struct('x', 8));
expect(ref(fresh, 'x') == 8 && fresh ~= 0, 'pointers made after clear functions work');

finish_checks();
