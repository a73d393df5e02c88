function AreaF = seven_outputs(call)
%SEVEN_OUTPUTS Runs CALL with seven outputs (all a Zandrel call must ask
%   for) and returns the first.
  [AreaF, b, c, d, e, f, g] = call();
end
