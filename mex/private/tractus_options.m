function options = tractus_options(caller, defaults, pairs)
%TRACTUS_OPTIONS Name/value pairs over the defaults (a struct of the names).
%   Names are matched ignoring case; an unknown name, a name that is not
%   text or a name without its value ends the call with tractus:badArgument.
  options = defaults;
  known = fieldnames(defaults);
  if mod(numel(pairs), 2) ~= 0
    tractus_bad_argument(caller, 'options come in name/value pairs; "%s" has no value', ...
                         describe(pairs{end}));
  end
  for i = 1:2:numel(pairs)
    name = pairs{i};
    if ~ischar(name) || ~isrow(name)
      tractus_bad_argument(caller, 'option %d: the name must be text (one of %s)', ...
                           (i + 1) / 2, strjoin(known', ', '));
    end
    match = find(strcmpi(known, name));
    if isempty(match)
      tractus_bad_argument(caller, 'unknown option "%s"; known options: %s', name, ...
                           strjoin(known', ', '));
    end
    options.(known{match}) = pairs{i + 1};
  end
end

function text = describe(value)
  if ischar(value)
    text = value;
  else
    text = class(value);
  end
end
