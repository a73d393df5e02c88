function [AreaF, TransF, Fmts] = three_outputs(call)
%THREE_OUTPUTS Runs CALL with seven outputs and returns the first three.
  [AreaF, TransF, Fmts, d, e, f, g] = call();
end
