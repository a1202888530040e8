function varargout = free(varargin)
% free(p)
%   Destroys the target of pointer p and makes p, and every copy of it, a NULL pointer. Values read
%   earlier with ref or struct stay valid; targets of pointers stored in the freed target are not
%   freed. Freeing a NULL pointer does nothing. free gives no output.
%
%   See also: @pointer/put, pointer.

% The work is done by the plug-in of the same name in private/; the outputs are checked here,
% before the target is destroyed, so that a refused call changes nothing.
if nargout > 0
  error('free: Too many output arguments');
end
free(varargin{:});
end
