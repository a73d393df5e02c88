function tollvex_bad_input_test()
%TOLLVEX_BAD_INPUT_TEST tollvex under bad inputs: a refused call changes
%   nothing, so the good call after it equals a new session's first call;
%   an odd call that is accepted gives a signal of the defined length and
%   draws the same noise as a good call of that length, so the good call
%   after it equals a new session's second call; a call whose signal would
%   not be finite ends with an error and changes nothing.
  good = vowel_tracks(100);
  [nss, TAg0, TAgP, TF0, TAF1, TAF2, dx] = good{:};
  fresh = fresh_session_outputs('tollvex', good, 1, 2);
  [first, second] = deal(fresh{:});
  refusal = 'tollvex: tollvex argument checking failed.';
  expected_length = 1001;

  % Wrong counts of inputs or outputs: the usage lines with both counts.
  usage = @(nlhs, nrhs) sprintf(['Incorrect calling syntax:\n' ...
      ' [SIG] = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)\n' ...
      'nlhs is %d, nrhs is %d.\n'], nlhs, nrhs);
  counts = [1 0; 1 1; 1 5; 1 8; 3 7];
  for i = 1:rows(counts)
    [nlhs, nrhs] = deal(counts(i, 1), counts(i, 2));
    inputs = [good, {1}];
    inputs = inputs(1:nrhs);
    clear tollvex;
    console = refused_call(@() call_with_outputs(nlhs, inputs), refusal);
    expect_equal(console, usage(nlhs, nrhs), sprintf('usage for %d outputs, %d inputs', nlhs, nrhs));
    expect_equal(tollvex(good{:}), first, sprintf('the good call after %d outputs, %d inputs', ...
                                                  nlhs, nrhs));
  end

  % Every input in every class other than a real full double is refused
  % rather than read as doubles.
  classes = {
    @single, 'single'; @int8, 'int8'; @uint8, 'uint8'; @int16, 'int16'; @uint16, 'uint16';
    @int32, 'int32'; @uint32, 'uint32'; @int64, 'int64'; @uint64, 'uint64';
    @logical, 'logical'; @(x) complex(x, 0), 'complex with zero imaginary part';
    @(x) complex(single(x), 1), 'complex single'; @(x) sparse(x + 1), 'sparse';
    @(x) sparse(x ~= 0), 'sparse logical'; @(x) char(mod(round(x), 26) + 65), 'char';
    @num2cell, 'cell'; @(x) struct('v', num2cell(x)), 'struct array'};
  for input = 1:7
    for c = 1:rows(classes)
      call_inputs = good;
      call_inputs{input} = classes{c, 1}(good{input});
      check_refused(call_inputs, sprintf('%s input %d', classes{c, 2}, input), first);
    end
  end

  % Each case replaces input (index) by (value) and is refused.
  track_names = {'TAg0', 'TAgP', 'TF0', 'TAF1'};
  tracks = {TAg0, TAgP, TF0, TAF1};
  kind_rows = [3 3 3 2];
  bad = {
    1, [], 'empty nss'; 1, [17; 17], 'nss 2 x 1'; 1, -1, 'nss -1'; 1, -Inf, 'nss -Inf';
    1, 1e300, 'nss 1e300'; 1, 40.5, 'nss 40.5 with area functions of 17 sections';
    1, 18, 'nss 18 with area functions of 17 sections';
    2, [], 'empty TAg0'; 3, TAgP(1:2, :), 'TAgP with 2 rows'; 4, [TF0; 0 0], 'TF0 with 4 rows';
    5, [], 'empty TAF1'; 5, TAF1(1:2, :), 'TAF1 with 2 rows';
    6, [], 'empty TAF2'; 6, TAF2(:, 1), 'TAF2 for one of two columns';
    5, [TAF1 [200; 1; -1]], 'TAF1 with a column that TAF2 lacks';
    7, zeros(0, 1), 'dx 0 x 1'; 7, 1:0, 'an empty range for dx'; 1, 17:18, 'a range for nss'};
  bad_times = [NaN Inf -Inf -1 -1e-300 1e300 214748364.8];
  bad_integers = [NaN Inf -Inf 3e9 -3e9 2147483648];
  for t = 1:4
    track = tracks{t};
    name = track_names{t};
    last = columns(track);
    for value = bad_times
      changed = track;
      changed(1, last) = value;
      bad(end + 1, :) = {t + 1, changed, sprintf('%s last time %g', name, value)};
    end
    for value = bad_integers
      changed = track;
      changed(kind_rows(t), last) = value;
      bad(end + 1, :) = {t + 1, changed, sprintf('%s last kind %g', name, value)};
    end
    % Out of order: equal, on one sample, decreasing, and a last breakpoint
    % before the first.
    orders = {[0 0], [0 0.05], [10 5], [5 0]};
    for o = 1:numel(orders)
      changed = [orders{o}; track(2:3, [1 last])];
      bad(end + 1, :) = {t + 1, changed, sprintf('%s breakpoints %s', name, mat2str(orders{o}))};
    end
  end
  for value = bad_integers
    changed = TAF1;
    changed(3, 2) = value;
    bad(end + 1, :) = {5, changed, sprintf('TAF1 noise offset %g', value)};
  end
  for i = 1:rows(bad)
    call_inputs = good;
    call_inputs{bad{i, 1}} = bad{i, 2};
    check_refused(call_inputs, bad{i, 3}, first);
  end

  % Values inside the arrays are not tested. Each case replaces input
  % (index) by (value) and is accepted: the signal has the length of the
  % glottal tracks and the noise moves on as in a good call. Where a fourth
  % entry is given, the signal equals the one for that value instead: areas
  % and lengths below the floor, NaN among them, act as the floor, and a
  % fundamental frequency that gives no period starts no pulse.
  floor_areas = 0.001 * ones(17, 2);
  no_pulse = [TF0(1, :); 0 0; TF0(3, :)];
  accepted = {
    6, NaN(17, 2), 'TAF2 NaN', floor_areas;
    6, -TAF2, 'TAF2 negative', floor_areas;
    6, zeros(17, 2), 'TAF2 zero', floor_areas;
    6, Inf(17, 2), 'TAF2 Inf', [];
    6, 1e30 * TAF2, 'TAF2 1e30', [];
    6, [TAF2(:); 5; 6], 'TAF2 longer than needed', TAF2;
    6, 3 * eye(17, 2), 'TAF2 stored as a diagonal matrix', full(3 * eye(17, 2));
    7, NaN, 'dx NaN', 0.001;
    7, -1, 'dx -1', 0.001;
    7, 0, 'dx 0', 0.001;
    7, Inf, 'dx Inf', [];
    7, [dx 5 6], 'dx with three elements', dx;
    1, 17.9, 'nss 17.9', 17;
    2, [TAg0(1, :); NaN(1, 4); TAg0(3, :)], 'TAg0 values NaN', [];
    2, [TAg0(1, :); Inf(1, 4); TAg0(3, :)], 'TAg0 values Inf', [];
    2, [TAg0(1, :); -ones(1, 4); TAg0(3, :)], 'TAg0 values negative', [];
    2, [TAg0(1, :); 1e30 * ones(1, 4); TAg0(3, :)], 'TAg0 values 1e30', [];
    2, [TAg0(1:2, :); 7 -5 2147483647 -2147483648], 'TAg0 unknown kinds', [];
    2, [10 TAg0(1, 2:end); TAg0(2:3, :)], 'TAg0 starting at 10 ms', [];
    2, [100; 0.05; 1], 'TAg0 with one column', [];
    2, zeros(3, 0), 'TAg0 without columns', [];
    3, [TAgP(1, :); NaN(1, 4); TAgP(3, :)], 'TAgP values NaN', [];
    3, [TAgP(1, :); -ones(1, 4); TAgP(3, :)], 'TAgP values negative', [];
    3, [TAgP(1, :); 1e30 * ones(1, 4); TAgP(3, :)], 'TAgP values 1e30', [];
    4, [TF0(1, :); NaN NaN; TF0(3, :)], 'TF0 NaN', no_pulse;
    4, [TF0(1, :); -100 -100; TF0(3, :)], 'TF0 negative', no_pulse;
    4, [TF0(1, :); 1e-30 1e-30; TF0(3, :)], 'TF0 with a period beyond 32 bits', no_pulse;
    4, [TF0(1, :); Inf Inf; TF0(3, :)], 'TF0 Inf', [];
    4, [TF0(1, :); 1e30 1e30; TF0(3, :)], 'TF0 1e30', [];
    4, [TF0(1, :); 100 20000; TF0(3, :)], 'TF0 above the output rate', [];
    4, [TF0(1:2, :); 0 2], 'TF0 half-cosine', [];
    4, [50; 100; 1], 'TF0 with one late column', [];
    4, zeros(3, 0), 'TF0 without columns', [];
    5, [TAF1(1, :); 2 2; 1 -1], 'TAF1 half-cosine', [];
    5, [0 0.3; 2 2; 1 -1], 'TAF1 half-cosine of 3 samples', [];
    5, [TAF1(1, :); 7 -3; 1 -1], 'TAF1 unknown kinds', [];
    5, [10 100; 1 1; 1 -1], 'TAF1 starting at 10 ms', [];
    5, [0; 1; 1], 'TAF1 with one column', [];
    5, [TAF1(1:2, :); 2147483647 -1], 'TAF1 noise offset at the 32-bit limit', [];
    5, [TAF1(1:2, :); 40 -2147483648], 'TAF1 noise offset past the lips', []};
  for i = 1:rows(accepted)
    [input, value, what, same_as] = accepted{i, :};
    call_inputs = good;
    call_inputs{input} = value;
    clear tollvex;
    SIG = tollvex(call_inputs{:});
    expect_equal(size(SIG), [expected_length 1], ['signal size for ' what]);
    assert(isa(SIG, 'double') && isreal(SIG), 'signal class for %s', what);
    assert(isequaln(double(single(SIG)), SIG), 'signal not in single precision for %s', what);
    expect_equal(tollvex(good{:}), second, ['the good call after ' what]);
    if ~isempty(same_as)
      call_inputs{input} = same_as;
      clear tollvex;
      assert(isequaln(tollvex(call_inputs{:}), SIG), 'the signal for %s differs', what);
    end
  end

  % Sections so long that the network diverges make an error, not a signal
  % of NaN, and leave the noise as it was before the call.
  call_inputs = good;
  call_inputs{7} = 1e30;
  clear tollvex;
  refused_call(@() call_with_outputs(1, call_inputs), ...
               'tollvex: the synthesis became unstable at t = 0.0 ms; check dx and the areas');
  expect_equal(tollvex(good{:}), first, 'the good call after dx 1e30');

  % The edges of the range of section counts, with the noise source placed
  % at the constriction, downstream of it, and past the lips.
  for sections = [1 2 40 40.99]
    for offset = [0 1 39 40 1000]
      call_inputs = good;
      n = fix(sections);
      call_inputs([1 5 6 7]) = {sections, [0 100; 1 1; offset -1], 3 * ones(n, 2), 17.5 / n};
      what = sprintf('nss %g and noise offset %d', sections, offset);
      clear tollvex;
      SIG = tollvex(call_inputs{:});
      expect_equal(size(SIG), [expected_length 1], ['signal size for ' what]);
      assert(all(isfinite(SIG)) && any(SIG ~= 0), 'signal for %s', what);
      expect_equal(tollvex(good{:}), second, ['the good call after ' what]);
    end
  end

  % Refusals between good calls leave the noise where the good call left it.
  clear tollvex;
  expect_equal(tollvex(good{:}), first, 'the first good call');
  for i = 1:rows(bad)
    call_inputs = good;
    call_inputs{bad{i, 1}} = bad{i, 2};
    caught = [];
    try
      SIG = tollvex(call_inputs{:});
    catch caught
    end
    assert(~isempty(caught), 'no refusal for %s after a good call', bad{i, 3});
  end
  expect_equal(tollvex(good{:}), second, 'the second good call after the refusals');

  % Values that make the network unstable, so that the signal would not be
  % finite: the call ends with an error that says so and changes nothing.
  unstable = {1e10, 'dx 1e10'; 1e30, 'dx 1e30'};
  pattern = '^tollvex: the synthesis became unstable at t = \S+ ms; check dx and the areas$';
  for i = 1:rows(unstable)
    call_inputs = good;
    call_inputs{7} = unstable{i, 1};
    what = unstable{i, 2};
    clear tollvex;
    caught = [];
    console = evalc('try, SIG = tollvex(call_inputs{:}); catch caught, end');
    assert(~isempty(caught), 'no error for %s', what);
    assert(~isempty(regexp(caught.message, pattern, 'once')), 'message for %s: "%s"', what, ...
           caught.message);
    expect_equal(console, '', ['console text for ' what]);
    expect_equal(tollvex(good{:}), first, ['the good call after ' what]);
  end
end

function check_refused(call_inputs, what, first)
  clear tollvex;
  console = refused_call(@() call_with_outputs(1, call_inputs), ...
                         'tollvex: tollvex argument checking failed.');
  expect_equal(console, '', ['console text for ' what]);
  good = vowel_tracks(100);
  expect_equal(tollvex(good{:}), first, ['the good call after ' what]);
end

function call_with_outputs(nlhs, inputs)
  outputs = cell(1, nlhs);
  [outputs{:}] = tollvex(inputs{:});
end
