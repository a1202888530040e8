function expect(condition, what)
% A check that condition is a true scalar.
if ~(isscalar(condition) && (islogical(condition) || isnumeric(condition)) && condition)
  failed_check(what);
end
end
