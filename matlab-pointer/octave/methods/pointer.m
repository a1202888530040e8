function varargout = pointer(varargin)
% p = pointer(), p = pointer(s), q = pointer(p): a NULL pointer, a pointer to a copy of struct s,
% or another reference to the box of pointer p.
% The work is done by the plug-in of the same name in private/; Octave lets only a method of the
% class make its objects, so the struct that the plug-in gives back becomes the object here.
[varargout{1:max(nargout, 1)}] = pointer(varargin{:});
if isstruct(varargout{1})
  varargout{1} = class(varargout{1}, 'pointer');
end
end
