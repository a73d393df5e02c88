function tollvex_timing(repetitions)
%TOLLVEX_TIMING Times the synthesis of 1 s of a voiced vowel at nss = 17 and
%   nss = 40, REPETITIONS times each (default 20), and prints the medians and
%   the real-time factors.
  if nargin < 1
    repetitions = 20;
  end
  for nss = [17 40]
    t = [0 20 980 1000];
    TAg0 = [t; 0 0.05 0.05 0; 0 1 1 1];
    TAgP = [t; 0 0.2 0.2 0; 0 1 1 1];
    TF0 = [0 1000; 120 100; 0 1];
    TAF1 = [0 500 1000; 1 2 2; 1 -1 -1];
    TAF2 = [3 * ones(nss, 1), linspace(1, 5, nss)', 3 * ones(nss, 1)];
    seconds = zeros(repetitions, 1);
    for i = 1:repetitions
      tic;
      SIG = tollvex(nss, TAg0, TAgP, TF0, TAF1, TAF2, 17.5 / nss);
      seconds(i) = toc;
    end
    m = median(seconds);
    printf('tollvex nss = %2d: 1 s of speech in %.2f ms median (%.0f times real time)\n', ...
           nss, m * 1e3, (numel(SIG) / 10000) / m);
  end
end
