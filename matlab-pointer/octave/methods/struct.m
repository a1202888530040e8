function varargout = struct(varargin)
% s = struct(p): a plain copy of p's whole target; a 1 x 1 struct with no fields for NULL.
% Octave calls this method for any call of struct that has a pointer among its inputs; one that
% does not start with a pointer, such as struct('next', p), is Octave's own struct.
if nargin >= 1 && ~isa(varargin{1}, 'pointer')
  [varargout{1:max(nargout, 1)}] = builtin('struct', varargin{:});
  return
end
[varargout{1:max(nargout, 1)}] = struct(varargin{:});
end
