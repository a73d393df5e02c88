function inputs = vowel_tracks(duration_ms)
%VOWEL_TRACKS The seven inputs of a tollvex call: a uniform 17.5 cm tube of
%   17 sections voiced for DURATION_MS milliseconds (default 300).
  if nargin < 1
    duration_ms = 300;
  end
  t = duration_ms;
  TAg0 = [0 20 t-20 t; 0 0.05 0.05 0; 0 1 1 1];
  TAgP = [0 30 t-30 t; 0 0.2 0.2 0; 0 1 1 1];
  TF0 = [0 t; 120 100; 0 1];
  TAF1 = [0 t; 1 1; 1 -1];
  TAF2 = 3 * ones(17, 2);
  inputs = {17, TAg0, TAgP, TF0, TAF1, TAF2, 17.5 / 17};
end
