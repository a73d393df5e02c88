function soak_test()
%SOAK_TEST 100000 Zandrel calls and 2000 one-second tollvex calls in one
%   session, one in ten of them refused: the resident memory of the session
%   at the end stays within 5 % of what it was after the first 1000 calls of
%   each function, and the last calls give what the first ones gave.
  analysis_calls = 100000;
  synthesis_calls = 2000;
  settled_after = 1000;
  growth_allowed = 0.05;

  snapshot = enter_data_snapshot();

  [tractcfg, phycons, p3cfg] = neutral_inputs();
  % Articulations that take different paths: switches, nasal branch,
  % radiation table, parameters at their limits.
  articulations = {
    tractcfg, phycons, p3cfg;
    [2 1 0 0], phycons, [0.5 -1 0 0 0 0 2 0];
    [1 1 1 0], phycons, [0 0 0 0 0 0 0 0.4];
    [0 0 0 1], phycons, [-3 3 -3 3 -3 3 -3 0];
    [2 1 1 0], phycons, [3 -3 3 -3 3 -3 3 0.2]};
  refusals = {
    {tractcfg, phycons}, 'Zandrel: Zandrel argument checking failed.';
    {int32(tractcfg), phycons, p3cfg}, 'Zandrel: Zandrel argument checking failed.'};
  first_outputs = cell(rows(articulations), 7);
  last_outputs = cell(rows(articulations), 7);

  clear Zandrel;
  started = tic();
  for i = 1:analysis_calls
    if mod(i, 10) == 0
      refused = refusals(1 + mod(i / 10, rows(refusals)), :);
      caught = [];
      evalc('try, [a, b, c, d, e, f, g] = Zandrel(refused{1}{:}); catch caught, end');
      assert(~isempty(caught) && strcmp(caught.message, refused{2}), 'refusal at call %d', i);
    else
      k = 1 + mod(i, rows(articulations));
      outputs = cell(1, 7);
      evalc('[outputs{:}] = Zandrel(articulations{k, :});');
      if i <= rows(articulations)
        first_outputs(k, :) = outputs;
      end
      last_outputs(k, :) = outputs;
    end
    if i == settled_after
      analysis_settled = resident_kib();
    end
  end
  analysis_seconds = toc(started);
  analysis_end = resident_kib();
  expect_equal(last_outputs, first_outputs, 'Zandrel outputs at the end of the soak');

  second_of_speech = vowel_tracks(1000);
  bad_tracks = second_of_speech;
  bad_tracks{4} = [10 5; 100 100; 0 1];
  clear tollvex;
  started = tic();
  for i = 1:synthesis_calls
    if mod(i, 10) == 0
      caught = [];
      try
        SIG = tollvex(bad_tracks{:});
      catch caught
      end
      assert(~isempty(caught), 'no refusal at call %d', i);
    else
      SIG = tollvex(second_of_speech{:});
      if i == 1
        first_signal = SIG;
      end
      assert(isequal(size(SIG), [10001 1]) && all(isfinite(SIG)), 'signal of call %d', i);
    end
    if i == settled_after
      synthesis_settled = resident_kib();
    end
  end
  synthesis_seconds = toc(started);
  synthesis_end = resident_kib();
  clear tollvex;
  expect_equal(tollvex(second_of_speech{:}), first_signal, 'the first signal after the soak');

  printf('Zandrel: %d calls in %.1f s (%.3f ms each); VmRSS %d kB after %d calls, %d kB at the end (%+.2f %%)\n', ...
         analysis_calls, analysis_seconds, 1000 * analysis_seconds / analysis_calls, ...
         analysis_settled, settled_after, analysis_end, ...
         100 * (analysis_end - analysis_settled) / analysis_settled);
  printf('tollvex: %d calls in %.1f s (%.2f ms each); VmRSS %d kB after %d calls, %d kB at the end (%+.2f %%)\n', ...
         synthesis_calls, synthesis_seconds, 1000 * synthesis_seconds / synthesis_calls, ...
         synthesis_settled, settled_after, synthesis_end, ...
         100 * (synthesis_end - synthesis_settled) / synthesis_settled);
  assert(analysis_end <= (1 + growth_allowed) * analysis_settled, ...
         'Zandrel: resident memory grew from %d kB to %d kB', analysis_settled, analysis_end);
  assert(synthesis_end <= (1 + growth_allowed) * synthesis_settled, ...
         'tollvex: resident memory grew from %d kB to %d kB', synthesis_settled, synthesis_end);
end

function kib = resident_kib()
%RESIDENT_KIB The resident memory of this process in kB (VmRSS).
  status = fileread('/proc/self/status');
  match = regexp(status, 'VmRSS:\s*(\d+)\s*kB', 'tokens', 'once');
  assert(~isempty(match), 'no VmRSS line in /proc/self/status');
  kib = str2double(match{1});
end
