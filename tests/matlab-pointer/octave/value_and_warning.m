function [value, warned, shown] = value_and_warning(code)
% The value of code() with the text of the last warning it gave ('' for none) and what it printed.
lastwarn('');
shown = evalc('value = code();');
warned = lastwarn();
end
