function varargout = free(varargin)
% free(p): destroys p's target and makes p, and every copy of it, a NULL pointer.
[varargout{1:nargout}] = free(varargin{:});
end
