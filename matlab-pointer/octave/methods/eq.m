function varargout = eq(varargin)
% a == b, eq(a, b)
%   True when pointers a and b share a box, or are both NULL (all NULL pointers are equal);
%   p == 0 and 0 == p are true when p is NULL. Anything but two pointers, or a pointer and the
%   double 0, is an error.
%
%   See also: @pointer/ne, @pointer/isequal, pointer.

% The work is done by the plug-in of the same name in private/.
if nargout > 1
  error('eq: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = eq(varargin{:});
end
