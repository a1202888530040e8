function varargout = ref(varargin)
% v = ref(p, name): a copy of field name of p's target.
[varargout{1:max(nargout, 1)}] = ref(varargin{:});
end
