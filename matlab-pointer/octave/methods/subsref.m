function varargout = subsref(p, index)
% p(k)
%   Indexes a pointer array, as for any array. p.name is refused with a message that shows the
%   call that reads the target's field, ref(p, 'name'): a pointer has no fields of its own to read.
%
%   See also: @pointer/ref, @pointer/subsasgn, pointer.
if strcmp(index(1).type, '.')
  % The closing newline keeps Octave from adding "called from subs...": the user typed no call.
  error(['Field access p.%s is refused on a pointer: read the target''s field with ' ...
         'ref(p, ''%s'')\n'], index(1).subs, index(1).subs);
end
part = builtin('subsref', p, index(1));
if numel(index) > 1
  [varargout{1:max(nargout, 1)}] = subsref(part, index(2:end));
else
  varargout{1} = part;
end
end
