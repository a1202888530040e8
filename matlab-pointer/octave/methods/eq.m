function varargout = eq(varargin)
% a == b: the same box, or both NULL; a pointer against 0 tests for NULL.
[varargout{1:max(nargout, 1)}] = eq(varargin{:});
end
