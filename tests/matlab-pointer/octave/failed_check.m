function failed_check(what)
% Prints one line for a failed check and counts it for finish_checks.
global pointer_checks_failed
if isempty(pointer_checks_failed)
  pointer_checks_failed = 0;
end
pointer_checks_failed = pointer_checks_failed + 1;
printf('FAILED: %s\n', what);
end
