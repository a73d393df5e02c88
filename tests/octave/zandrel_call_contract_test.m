function zandrel_call_contract_test()
%ZANDREL_CALL_CONTRACT_TEST Usage lines, refusals, console trace and output shapes of Zandrel.
  [tractcfg, phycons, p3cfg] = neutral_inputs();
  % The host puts the function's name before the message of every error.
  refusal = 'Zandrel: Zandrel argument checking failed.';

  % A good call before any refusal, to compare with the same call afterwards.
  [AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(tractcfg, phycons, p3cfg);
  expect_equal(size(AreaF), [2 17], 'AreaF size');
  expect_equal(size(pdat1), [4 29], 'pdat1 size');
  expect_equal(size(pdat2), [1 2], 'pdat2 size');
  expect_equal(size(TransF, 2), 1, 'TransF columns');
  for output = {Fmts, BW, Ampl}
    expect_equal(size(output{1}), [numel(Fmts) 1], 'formant output size');
  end
  assert(numel(TransF) > 100, 'TransF has too few scan points');
  assert(numel(Fmts) >= 3, 'fewer than three formants for the neutral tract');
  assert(all(diff(Fmts) > 0), 'formants are not ascending');
  % Every output element is a float32 working value widened to double.
  for output = {AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2}
    expect_equal(double(single(output{1})), output{1}, 'single-precision values');
  end

  % Wrong counts of inputs or outputs: the three usage lines, then the error.
  usage = @(nlhs, nrhs) sprintf(['Incorrect calling syntax:\n' ...
      ' [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)\n' ...
      'nlhs is %d, nrhs is %d.\n'], nlhs, nrhs);
  expect_equal(refused_call(@() six_outputs(@() Zandrel(1, 2)), refusal), usage(6, 2), ...
               'usage for 6 outputs and 2 inputs');
  expect_equal(refused_call(@() Zandrel(tractcfg, phycons, p3cfg), refusal), usage(0, 3), ...
               'usage for a call without outputs');
  expect_equal(refused_call(@() seven_outputs(@() Zandrel(tractcfg, phycons, p3cfg, 1)), refusal), ...
               usage(7, 4), 'usage for 4 inputs');

  % Wrong element counts or classes: the error alone.
  bad_inputs = {
    {[1 1 0], phycons, p3cfg}, 'tractcfg with 3 elements';
    {tractcfg, phycons(1:4), p3cfg}, 'phycons with 4 elements';
    {tractcfg, phycons, p3cfg(1:7)}, 'p3cfg with 7 elements';
    {tractcfg, phycons, []}, 'empty p3cfg';
    {single(tractcfg), phycons, p3cfg}, 'single tractcfg';
    {tractcfg, int32(phycons), p3cfg}, 'int32 phycons';
    {tractcfg, phycons, logical(p3cfg)}, 'logical p3cfg';
    {tractcfg, phycons, complex(p3cfg, 1)}, 'complex p3cfg';
    {sparse(tractcfg), phycons, p3cfg}, 'sparse tractcfg';
    {'abcd', phycons, p3cfg}, 'char tractcfg';
    {num2cell(tractcfg), phycons, p3cfg}, 'cell tractcfg';
    {struct('a', {1, 2, 3, 4}), phycons, p3cfg}, 'struct tractcfg'};
  for i = 1:rows(bad_inputs)
    call_inputs = bad_inputs{i, 1};
    console = refused_call(@() seven_outputs(@() Zandrel(call_inputs{:})), refusal);
    expect_equal(console, '', ['console text for ' bad_inputs{i, 2}]);
  end

  % Any shape with the right element count is accepted.
  AreaF_square = seven_outputs(@() Zandrel(reshape(tractcfg, 2, 2), phycons', p3cfg));
  expect_equal(AreaF_square, AreaF, 'AreaF from a 2 x 2 tractcfg');

  % The console trace of a normal call, line by line.
  trace = evalc('[a, b, c, d, e, f, g] = Zandrel([1 1 0 0], phycons, [0.5 -1 0 0 0 0 2 0.25]);');
  expected = sprintf(['Reading nasal tract file.\nFinished Reading nasal tract file.\n' ...
      'Rad_boundary[1]\nwall[1]\nnasal_tract[0]\nglt_boundary[0]\n' ...
      'Air density[0.001140]\nSound velocity[35000.000000]\nwall_resi[1600.000000]\n' ...
      'wall_mass[1.500000]\nwall_comp[300000.000000]\n' ...
      'AMpar[0][0.500000]\nAMpar[1][-1.000000]\nAMpar[2][0.000000]\nAMpar[3][0.000000]\n' ...
      'AMpar[4][0.000000]\nAMpar[5][0.000000]\nAMpar[6][2.000000]\nnasal area[0.250000]\n' ...
      'Finished calculations.\n']);
  expect_equal(trace, expected, 'console trace');

  % Switches: truncation toward zero and the stored words.
  switch_cases = {
    [1 0.5 1 -0.7], 'Rad_boundary[1]\nwall[0]\nnasal_tract[1]\nglt_boundary[0]\n';
    [0 2 2 2], 'Rad_boundary[0]\nwall[0]\nnasal_tract[0]\nglt_boundary[1]\n';
    [2.9 1 0 0], 'Rad_boundary[2]\nwall[1]\nnasal_tract[0]\nglt_boundary[0]\n';
    [3 1 0 0], 'Rad_boundary[0]\nwall[1]\nnasal_tract[0]\nglt_boundary[0]\n';
    [-1 1 0 0], 'Rad_boundary[0]\nwall[1]\nnasal_tract[0]\nglt_boundary[0]\n'};
  for i = 1:rows(switch_cases)
    switches = switch_cases{i, 1};
    trace = evalc('[a, b, c, d, e, f, g] = Zandrel(switches, phycons, [0 0 0 0 0 0 0 1]);');
    expected_lines = sprintf(switch_cases{i, 2});
    assert(~isempty(strfind(trace, expected_lines)), ...
           'switch lines for %s: %s', mat2str(switches), trace);
  end

  % Nasal coupling: a coupling area at least the area of section 10 empties it.
  nasal_on = [1 1 1 0];
  AreaF_nasal = seven_outputs(@() Zandrel(nasal_on, phycons, [0 0 0 0 0 0 0 100]));
  expect_equal(AreaF_nasal(1, 10), 0, 'section 10 area with a large coupling area');
  expect_equal(AreaF_nasal(:, [1:9 11:17]), AreaF(:, [1:9 11:17]), 'other sections unchanged');
  AreaF_small = seven_outputs(@() Zandrel(nasal_on, phycons, [0 0 0 0 0 0 0 0.25]));
  expect_equal(AreaF_small(1, 10), double(single(single(AreaF(1, 10)) - single(0.25))), ...
               'section 10 area minus a small coupling area');
  AreaF_off = seven_outputs(@() Zandrel(tractcfg, phycons, [0 0 0 0 0 0 0 0.25]));
  expect_equal(AreaF_off, AreaF, 'AreaF with the nasal branch off');

  % The session goes on after every refusal: the same call, the same outputs.
  [AreaF2, TransF2, Fmts2, BW2, Ampl2, pdat12, pdat22] = Zandrel(tractcfg, phycons, p3cfg);
  expect_equal({AreaF2, TransF2, Fmts2, BW2, Ampl2, pdat12, pdat22}, ...
               {AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2}, 'outputs after the refusals');
end

function six_outputs(call)
  [a, b, c, d, e, f] = call();
end
