function varargout = ref(varargin)
% v = ref(p, name)
%   A copy of field name of the target of pointer p (of its first element when the target is a
%   struct array). A NULL pointer, or a target without that field, is an error.
%   p.name is refused on a pointer: it names no field of the target.
%
%   See also: @pointer/put, @pointer/struct, pointer.

% The work is done by the plug-in of the same name in private/.
if nargout > 1
  error('ref: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = ref(varargin{:});
end
