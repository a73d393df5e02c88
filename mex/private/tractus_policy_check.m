function tractus_policy_check(caller, tractcfg, phycons, nasal_area, params)
%TRACTUS_POLICY_CHECK Ends the call with tractus:badArgument when the core's
%   input policy refuses the switches, constants, coupling area or
%   parameters (params may be []), in the words of every front end.
  problem = tractus_input_problem(tractcfg, phycons, nasal_area, params);
  if ~isempty(problem)
    tractus_bad_argument(caller, '%s', problem);
  end
end
