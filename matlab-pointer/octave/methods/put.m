function varargout = put(varargin)
% put(p, name, value), q = put(p, name, value)
%   Stores a copy of value in field name of the target of pointer p (of its first element when
%   the target is a struct array), adding the field if the target lacks it, and gives p back. A
%   NULL pointer is first bound to a new target with no fields, for every copy of it. The change
%   is seen through every copy of p.
%   p.name = value is refused on a pointer: it would change only that copy of p.
%
%   See also: @pointer/ref, @pointer/free, pointer.

% The work is done by the plug-in of the same name in private/; the outputs are checked here,
% before the store, so that a refused call changes nothing.
if nargout > 1
  error('put: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = put(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
