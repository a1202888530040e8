function equal = isequal(a, varargin)
% isequal(a, b, ...)
%   True when every input has the size of a and each of its elements equals the element of a in
%   the same place as == compares them: pointers that share a box, NULL pointers, or a NULL
%   pointer and the double 0. A pair that == cannot compare, such as a pointer and 1, is not
%   equal. Errors of == for pointers that are not valid in this session are passed on.
%
%   See also: @pointer/eq, pointer.
if nargin < 2
  error('isequal: Not enough inputs');
end
equal = true;
for k = 1:numel(varargin)
  b = varargin{k};
  if ~isa(a, 'pointer') && ~isa(b, 'pointer')
    equal = builtin('isequal', a, b);
  elseif ~IsComparableKind(a) || ~IsComparableKind(b) || ~size_equal(a, b)
    equal = false;
  else
    for n = 1:numel(a)
      equal = ElementsAreEqual(a(n), b(n));
      if ~equal
        break
      end
    end
  end
  if ~equal
    return
  end
end
end

function comparable = IsComparableKind(x)
% What == may take beside a pointer: a pointer or a double (only the double 0 is ever equal).
comparable = isa(x, 'pointer') || isa(x, 'double');
end

function equal = ElementsAreEqual(a, b)
% a == b where eq accepts the pair: two pointers, or a pointer and a double 1 x 1 zero.
if (isa(a, 'pointer') && isa(b, 'pointer')) || IsNullNumber(a) || IsNullNumber(b)
  equal = a == b;
else
  equal = false;
end
end

function null = IsNullNumber(x)
% The number that == takes for NULL: a double with one element whose real part is 0.
null = isa(x, 'double') && numel(x) == 1 && real(x) == 0;
end
