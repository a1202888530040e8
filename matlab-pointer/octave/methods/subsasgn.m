function p = subsasgn(p, index, value)
% p(k) = q
%   Assigns into a pointer array, as for any array. p.name = value is refused with a message that
%   shows the call that writes the target's field, put(p, 'name', value): the assignment would
%   change only that copy of p, not the target that every copy shares.
%
%   See also: @pointer/put, @pointer/subsref, pointer.
if strcmp(index(1).type, '.')
  % The closing newline keeps Octave from adding "called from subs...": the user typed no call.
  error(['Field assignment p.%s = ... is refused on a pointer: write the target''s field ' ...
         'with put(p, ''%s'', value)\n'], index(1).subs, index(1).subs);
end
if numel(index) > 1
  % p(k).name = value and the like: the rest of the chain applies to the element, and refuses
  % a field in the same way.
  part = subsasgn(builtin('subsref', p, index(1)), index(2:end), value);
  p = builtin('subsasgn', p, index(1), part);
else
  p = builtin('subsasgn', p, index, value);
end
end
