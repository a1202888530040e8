function varargout = copy(varargin)
% q = copy(p)
%   A new pointer with a box of its own, bound to a copy of the target of p (a new NULL pointer
%   when p is NULL). Pointers stored in the target are copied as pointers to the same boxes. The
%   copy is a target of its own: free it when it is no longer needed.
%
%   See also: @pointer/struct, @pointer/free, pointer.

% The work is done by the plug-in of the same name in private/; the outputs are checked here,
% before the copy is made.
if nargout > 1
  error('copy: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = copy(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
