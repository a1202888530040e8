function varargout = copy(varargin)
% q = copy(p): a new pointer with its own box, bound to a copy of p's target (NULL for NULL).
[varargout{1:max(nargout, 1)}] = copy(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
