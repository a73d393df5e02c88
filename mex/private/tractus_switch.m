function value = tractus_switch(caller, name, value)
%TRACTUS_SWITCH An on/off option: true, false, 1 or 0, returned as logical.
  if ~((islogical(value) || isnumeric(value)) && isscalar(value) && isreal(value) ...
       && (value == 0 || value == 1))
    tractus_bad_argument(caller, '%s must be true or false (or 1 or 0)', name);
  end
  value = logical(value);
end
