function varargout = struct(varargin)
% s = struct(p)
%   A plain copy of the whole target of pointer p (a 1 x 1 struct with no fields for a NULL
%   pointer). Changing s leaves the target alone. Pointers stored in the target stay pointers to
%   the same boxes.
%   struct(...) whose first input is not a pointer, such as struct('next', p), is Octave's own.
%
%   See also: @pointer/copy, @pointer/ref, pointer.

% Octave calls this method for any call of struct that has a pointer among its inputs; one that
% does not start with a pointer is passed on to the built-in struct. The work is done by the
% plug-in of the same name in private/.
if nargin >= 1 && ~isa(varargin{1}, 'pointer')
  [varargout{1:max(nargout, 1)}] = builtin('struct', varargin{:});
  return
end
if nargout > 1
  error('struct: Too many output arguments');
end
[varargout{1:max(nargout, 1)}] = struct(varargin{:});
end
