function varargout = ne(varargin)
% a ~= b: the negation of a == b.
[varargout{1:max(nargout, 1)}] = ne(varargin{:});
end
