function varargout = put(varargin)
% q = put(p, name, value): stores a copy of value in field name of p's target and gives p back;
% a NULL pointer is bound to a new target, for every copy of it.
[varargout{1:max(nargout, 1)}] = put(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
