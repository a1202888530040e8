function finish_checks()
% Ends Octave with status 1 when any check failed.
global pointer_checks_failed
if ~isempty(pointer_checks_failed) && pointer_checks_failed > 0
  exit(1);
end
end
