function [tractcfg, phycons, p3cfg] = neutral_inputs()
%NEUTRAL_INPUTS The inputs of a Zandrel call for the neutral tract.
  tractcfg = [1 1 0 0];
  phycons = [0.00114 35000 1600 1.5 300000];
  p3cfg = [0 0 0 0 0 0 0 0];
end
