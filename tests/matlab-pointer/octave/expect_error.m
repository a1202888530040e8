function expect_error(code, message, what)
% A check that code (a function handle, or text run in the caller's workspace) fails with message:
% the README's text, alone or behind the method's name ("ref: Pointer is NULL").
try
  if ischar(code)
    evalin('caller', code);
  else
    code();
  end
catch err
  if ~strcmp(err.message, message) && ...
      isempty(regexp(err.message, ['^[a-z]+: ' regexptranslate('escape', message) '$'], 'once'))
    failed_check(sprintf('%s: error "%s", expected "%s"', what, err.message, message));
  end
  return
end
failed_check(sprintf('%s: no error, expected "%s"', what, message));
end
