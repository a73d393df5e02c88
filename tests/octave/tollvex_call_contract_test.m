function tollvex_call_contract_test()
%TOLLVEX_CALL_CONTRACT_TEST Usage lines and refusals of tollvex; the session goes on after each.
  % The host puts the function's name before the message of every error.
  refusal = 'tollvex: tollvex argument checking failed.';
  good = vowel_tracks(100);
  expected_length = 1001;

  usage = @(nlhs, nrhs) sprintf(['Incorrect calling syntax:\n' ...
      ' [SIG] = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)\n' ...
      'nlhs is %d, nrhs is %d.\n'], nlhs, nrhs);
  expect_equal(refused_call(@() one_output(@() tollvex(good{1:6})), refusal), usage(1, 6), ...
               'usage for 6 inputs');
  expect_equal(refused_call(@() tollvex(good{:}), refusal), usage(0, 7), ...
               'usage for a call without an output');
  expect_equal(refused_call(@() two_outputs(@() tollvex(good{:})), refusal), usage(2, 7), ...
               'usage for two outputs');

  % Each case replaces input (index) by (value); every one is refused with
  % the error alone.
  [nss, TAg0, TAgP, TF0, TAF1, TAF2, dx] = good{:};
  bad = {
    1, [17 17], 'nss as a 1 x 2 vector';
    4, TF0(1:2, :), 'TF0 with 2 rows';
    2, [TAg0; 0 0 0 0], 'TAg0 with 4 rows';
    5, TAF1(1:2, :), 'TAF1 with 2 rows';
    1, 0, 'nss 0';
    1, 0.9, 'nss 0.9 (truncates to 0)';
    1, 41, 'nss 41';
    1, NaN, 'nss NaN';
    1, Inf, 'nss Inf';
    6, TAF2(1:end-1), 'TAF2 one element short';
    7, [], 'dx empty';
    5, zeros(3, 0), 'TAF1 without columns';
    2, [TAg0(1, 1:3) NaN; TAg0(2:3, :)], 'a time NaN';
    3, [-1 TAgP(1, 2:end); TAgP(2:3, :)], 'a negative time';
    4, [0 Inf; TF0(2:3, :)], 'an infinite time';
    2, [TAg0(1, 1:3) 3e8; TAg0(2:3, :)], 'a sample index beyond 32 bits';
    2, [0 10 10 50; TAg0(2:3, :)], 'two breakpoints at the same time';
    3, [0 0.05 50 60; TAgP(2:3, :)], 'two breakpoints on the same sample';
    4, [10 5; TF0(2:3, :)], 'decreasing times';
    5, [0 20 10; 1 1 1; 1 1 1], 'decreasing area-function times';
    2, [TAg0(1:2, :); 0 1 NaN 1], 'a kind NaN';
    4, [TF0(1:2, :); 0 3e9], 'a kind beyond 32 bits';
    5, [TAF1(1:2, :); NaN 1], 'a noise offset NaN';
    5, [TAF1(1:2, :); 1 -3e9], 'a noise offset beyond 32 bits';
    1, single(17), 'single nss';
    2, int32(TAg0), 'int32 TAg0';
    3, logical(TAgP), 'logical TAgP';
    4, complex(TF0, 1), 'complex TF0';
    5, sparse(TAF1), 'sparse TAF1';
    6, num2cell(TAF2), 'cell TAF2';
    7, 'x', 'char dx';
    7, struct('dx', 1), 'struct dx'};
  for i = 1:rows(bad)
    call_inputs = good;
    call_inputs{bad{i, 1}} = bad{i, 2};
    console = refused_call(@() one_output(@() tollvex(call_inputs{:})), refusal);
    expect_equal(console, '', ['console text for ' bad{i, 3}]);
  end

  % The session goes on: the next good call has the right length.
  SIG = tollvex(good{:});
  expect_equal(size(SIG), [expected_length 1], 'signal size after the refusals');
  assert(all(isfinite(SIG)) && any(SIG ~= 0), 'signal after the refusals');
end

function two_outputs(call)
  [a, b] = call();
end
