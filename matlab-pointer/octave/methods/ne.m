function varargout = ne(varargin)
% a ~= b, a != b, ne(a, b)
%   The negation of a == b, with the same errors.
%
%   See also: @pointer/eq, pointer.

% The work is done by the plug-in of the same name in private/.
if nargout > 1
  error('ne: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = ne(varargin{:});
end
