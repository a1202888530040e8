function varargout = pointer(varargin)
% p = pointer()    a NULL pointer
% p = pointer(s)   a pointer to a new target: a copy of the struct (or struct array) s
% q = pointer(p)   another reference to the box of pointer p, so q == p
%
% A pointer gives structs reference semantics: every copy of p (by assignment, as an argument,
% stored in a field or a cell) refers to the same target, so a change made through one copy is
% seen through all of them, and structs can be linked into lists and trees.
%
% Targets are freed only by free: clearing or overwriting every pointer to a target does not
% release it. Call free(p) on each target you no longer need.
%
% Methods (help @pointer/NAME shows more; plain "help ref" does not find a class's method):
%   v = ref(p, name)          a copy of field name of the target
%   put(p, name, value)       stores a copy of value in field name of the target; a NULL pointer
%                             gets a new target first, for every copy of it
%   s = struct(p)             a plain copy of the whole target
%   q = copy(p)               a new pointer to a copy of the target
%   free(p)                   destroys the target: p and every copy of it become NULL
%   p == q, p ~= q, eq, ne    the same box, or both NULL; p == 0 tests for NULL
%   isequal(p, q, ...)        as ==, element by element
%   disp(p)                   NULL, or the target's size and fields (also p without a semicolon)
%   subsref, subsasgn         refuse p.name and p.name = value, which would not reach the target
%                             (use ref and put); p(k) and p(k) = q index pointer arrays
%
% ref, put, struct, copy, free, == and ~= take a single pointer, not a pointer array.

% The work is done by the plug-in of the same name in private/; Octave lets only a method of the
% class make its objects, so the struct that the plug-in gives back becomes the object here. The
% plug-in checks its own number of outputs before it acts.
[varargout{1:max(nargout, 1)}] = pointer(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
