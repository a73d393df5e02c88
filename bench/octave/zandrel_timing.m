function zandrel_timing(calls)
%ZANDREL_TIMING Times CALLS (default 1000) Zandrel calls of the neutral tract
%   and prints the median, the quartiles and the calls per second.
  if nargin < 1
    calls = 1000;
  end
  tractcfg = [1 1 0 0];
  phycons = [0.00114 35000 1600 1.5 300000];
  settings = {
    'walls, piston load', [1 1 0 0], zeros(1, 8);
    'walls, nasal branch', [1 1 1 0], [zeros(1, 7) 0.2];
    'walls, table load', [2 1 0 0], zeros(1, 8)};
  for s = 1:rows(settings)
    tractcfg = settings{s, 2};
    p3cfg = settings{s, 3};
    seconds = zeros(calls, 1);
    for i = 1:calls
      % The trace goes to the console; evalc would time its capture too.
      tic;
      [a, b, c, d, e, f, g] = quiet_call(tractcfg, phycons, p3cfg);
      seconds(i) = toc;
    end
    q = quantile(seconds, [0.25 0.5 0.75]) * 1e3;
    printf('Zandrel %-22s median %.3f ms (quartiles %.3f, %.3f), %.0f calls/s\n', ...
           settings{s, 1}, q(2), q(1), q(3), 1000 / q(2));
  end
end

function varargout = quiet_call(tractcfg, phycons, p3cfg)
  [varargout{1:7}] = Zandrel(tractcfg, phycons, p3cfg);
end
