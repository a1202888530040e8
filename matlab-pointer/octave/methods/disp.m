function text = disp(p)
% disp(p), text = disp(p)
%   Shows what pointer p refers to: "NULL pointer", or the size of its target and its fields, for
%   a 1 x 1 target a line per field with a short form of the value (a number, a logical or a short
%   text as it is; a stored pointer as NULL or the fields of its target; anything else by size
%   and class). A pointer array shows a line per element; a pointer that is not valid in this
%   session shows why. With an output, gives the text instead of printing it. Typing p without a
%   semicolon shows the same under "p =".
%
%   See also: @pointer/struct, @pointer/ref, pointer.
if numel(p) == 1
  shown = DescribePointer(p);
elseif numel(p) == 0
  shown = sprintf('  %s pointer array\n', SizeText(size(p)));
else
  shown = sprintf('  %s pointer array:\n\n', SizeText(size(p)));
  subscripts = cell(1, ndims(p));
  for n = 1:numel(p)
    [subscripts{:}] = ind2sub(size(p), n);
    shown = [shown sprintf('    (%s): %s\n', ...
                           strjoin(cellfun(@num2str, subscripts, 'UniformOutput', false), ','), ...
                           Summary(p(n)))];
  end
end
if nargout > 0
  text = shown;
else
  printf('%s', shown);
end
end

function text = DescribePointer(p)
% One pointer: a line per field under the summary when the target is 1 x 1 and has fields.
[summary, target, bound] = Summary(p);
if ~bound || numel(target) ~= 1 || isempty(fieldnames(target))
  text = sprintf('  %s\n', summary);
  return
end
names = fieldnames(target);
text = sprintf('  pointer to a 1x1 struct with fields:\n\n');
for k = 1:numel(names)
  text = [text sprintf('    %s: %s\n', names{k}, ValueText(target.(names{k})))];
end
end

function [summary, target, bound] = Summary(p)
% One line for a pointer: NULL, or the target's size and field names; for a pointer that the
% methods refuse, their message without the method's name in front.
target = [];
bound = false;
try
  if p == 0
    summary = 'NULL pointer';
    return
  end
  target = struct(p);
catch err
  summary = regexprep(err.message, '^[a-z]+: ', '');
  return
end
bound = true;
if numel(target) == 1
  kind = 'struct';
else
  kind = 'struct array';
end
names = fieldnames(target);
if isempty(names)
  fields = 'with no fields';
else
  fields = ['with fields ' strjoin(names', ', ')];
end
summary = sprintf('pointer to a %s %s %s', SizeText(size(target)), kind, fields);
end

function text = ValueText(value)
% A field's value in one line; a stored pointer by its summary only, so that linked targets
% (a list, or one that refers to itself) are never walked.
kLongestText = 60;  % longer texts are shown by size, so that each field keeps to one line
if isa(value, 'pointer') && numel(value) == 1
  text = Summary(value);
elseif (isnumeric(value) || islogical(value)) && isscalar(value) && ~issparse(value)
  text = num2str(value);
elseif ischar(value) && rows(value) <= 1 && numel(value) <= kLongestText && all(value >= ' ')
  text = ['''' value ''''];
else
  text = sprintf('[%s %s]', SizeText(size(value)), class(value));
end
end

function text = SizeText(dims)
text = strjoin(arrayfun(@num2str, dims, 'UniformOutput', false), 'x');
end
