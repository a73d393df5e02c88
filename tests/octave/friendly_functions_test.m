function friendly_functions_test()
%FRIENDLY_FUNCTIONS_TEST tractus_analyse, tractus_synthesise and tractus_fit: their results
%equal the bare calls', bad arguments are refused with tractus:badArgument naming the argument,
%and a refused call loses nothing.
  [tractcfg, phycons] = neutral_inputs();
  p3cfg = tractus_preset('AA');

  % The results are the bare call's, by name; options by name, in any case.
  evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel([2 0 0 0], phycons, p3cfg);');
  [console, r] = evalc('tractus_analyse(''AA'', ''Radiation'', 2, ''walls'', false)');
  expect_equal(console, '', 'console text of a quiet analysis');
  expect_equal([r.areas; r.lengths], AreaF, 'areas and lengths');
  expect_equal(r.levels, TransF, 'levels');
  expect_equal([r.formants r.bandwidths r.amplitudes], [Fmts BW Ampl], 'formants');
  % The outline holds the points in use, without Zandrel's zero padding.
  used = rows(r.outline.inner);
  expect_equal([r.outline.inner r.outline.outer]', pdat1([1 2 3 4], 1:used), 'outline');
  assert(used >= 10 && all(all(pdat1(:, used + 1:end) == 0)) && all(any(pdat1(:, 1:used) ~= 0, 1)), ...
         'the outline keeps %d of the points', used);
  expect_equal(r.frequencies, tractus_scan_freqs(TransF), 'scan frequencies');
  expect_equal(r.p3cfg, p3cfg, 'the parameters analysed');
  nasal = tractus_analyse(p3cfg(1:7), 'nasal', true, 'nasal_area', 0.3, ...
                          'constants', struct('sound_velocity', 34000));
  evalc('[~, ~, Fmts_nasal, ~, ~, ~, ~] = Zandrel([1 1 1 0], [0.00114 34000 1600 1.5 300000], [p3cfg(1:7) 0.3]);');
  expect_equal(nasal.formants, Fmts_nasal, 'formants with the nasal branch and a constant by name');
  console = evalc('tractus_analyse(''AA'', ''verbose'', 1);');
  assert(~isempty(strfind(console, 'Finished calculations.')), 'verbose shows no trace');

  t = [0 100];
  score = struct('nss', 17, 'dx', sum(AreaF(2, :)) / 17, 'TAg0', [t' [0.05; 0.05] [0; 1]], ...
                 'TAgP', [t' [0.2; 0.2] [0; 1]], 'TF0', [t' [120; 100] [0; 1]], ...
                 'area_functions', struct('time_ms', {0, 100}, 'kind', {1, 1}, ...
                                          'noise_offset', {1, -1}, ...
                                          'areas', {AreaF(1, :), AreaF(1, :)}));
  clear tollvex;
  expected = tollvex(17, [t; 0.05 0.05; 0 1], [t; 0.2 0.2; 0 1], [t; 120 100; 0 1], ...
                     [t; 0 1; 1 -1], AreaF(1, :)' * [1 1], score.dx);
  clear tollvex;
  [signal, rate] = tractus_synthesise(score);
  expect_equal(signal, expected, 'the signal of a struct score');
  expect_equal(rate, 10000, 'the rate');
  % A velum track that opens the port goes to the synthesis with the nasal
  % branch; one that keeps it closed gives the oral signal.
  nasal_score = score;
  nasal_score.velum = [t' [0.3; 0.3] [1; 1]];
  expected_nasal = tractus_synthesise_nasal(17, [t; 0.05 0.05; 0 1], [t; 0.2 0.2; 0 1], ...
                                            [t; 120 100; 0 1], [t; 0 1; 1 -1], ...
                                            AreaF(1, :)' * [1 1], score.dx, nasal_score.velum');
  nasal_signal = tractus_synthesise(nasal_score);
  expect_equal(nasal_signal, expected_nasal, 'the signal of a score with a velum');
  assert(max(abs(nasal_signal - expected)) > 0.01 * max(abs(expected)), 'the open port changes nothing');
  closed_score = score;
  closed_score.velum = [t' [0; 0] [1; 1]];
  expect_equal(tractus_synthesise(closed_score), expected, 'a closed port');

  fit = tractus_fit([730 1090 2440]);
  names = {'jaw', 'tongue_body', 'tongue_shape', 'tongue_tip', 'lip_height', 'lip_protrusion', ...
           'larynx_height'};
  expect_equal(fieldnames(fit.parameters)', names, 'names of the fitted parameters');
  expect_equal(cellfun(@(n) fit.parameters.(n), names), fit.p3cfg(1:7), 'parameters by name');
  assert(all(abs(fit.relative_error) < 0.05) && isempty(fit.warnings) && fit.plausible, ...
         'the fit of AA reaches %s', mat2str(fit.reached));
  % More starts, as `tractus fit --starts`: the bare fit's with the same count.
  wide = tractus_fit([730 1090 2440], 'starts', 12);
  expect_equal(wide.p3cfg(1:7), tractus_fit_formants([730 1090 2440], tractcfg, phycons, 0, 12).parameters, ...
               'the fit with 12 starts');
  again = tractus_analyse(fit.p3cfg);
  assert(all(abs(again.formants(1:3)' - fit.reached) < 1e-9), 'the fit reached other formants');
  % Out of reach: the fit warns, once, naming what is off.
  lastwarn('');
  console = evalc('poor = tractus_fit([860 2050 2850]);');
  [message, identifier] = lastwarn();
  expect_equal(numel(strfind(console, 'warning: ')), 1, 'warnings shown');
  expect_equal(identifier, 'tractus:poorFit', 'the warning of a poor fit');
  assert(~isempty(strfind(message, 'F2 reached')) && numel(poor.warnings) >= 2, ...
         'the poor fit warns "%s"', message);

  % Refusals: the identifier, the start of the message and a word of the
  % expected shape or unit; each is followed by a good call.
  good_score = score;
  short_areas = score;
  short_areas.area_functions(2).areas = ones(1, 5);
  stacked_areas = score;
  stacked_areas.area_functions(1).areas = 3 * ones(2, 17);
  refusals = {
    @() tractus_analyse([1 2 3]), 'tractus_analyse: params must be 7 finite numbers';
    @() tractus_analyse([0 0 0 NaN 0 0 0]), 'tractus_analyse: params must be 7 finite numbers';
    @() tractus_analyse('XX'), 'tractus_analyse: params: tractus_preset: unknown preset ''XX''';
    @() tractus_analyse(p3cfg, 'radiation', 5), 'tractus_analyse: radiation must be 0';
    @() tractus_analyse(p3cfg, 'walls', 'no'), 'tractus_analyse: walls must be true or false';
    @() tractus_analyse(p3cfg, 'nasal_area', -1), 'tractus_analyse: the nasal coupling area must be a finite number of at least 0 cm^2, not -1';
    @() tractus_analyse(p3cfg, 'nasal_area', 0.2), 'tractus_analyse: the nasal coupling area is given twice';
    @() tractus_analyse(p3cfg, 'constants', [1 2 3]), 'tractus_analyse: constants must be [] (the defaults), 5 numbers';
    @() tractus_analyse(p3cfg, 'constants', struct('air', 1)), 'tractus_analyse: constants has the unknown field "air"';
    @() tractus_analyse(p3cfg, 'radiation'), 'tractus_analyse: options come in name/value pairs';
    @() tractus_analyse(p3cfg, 'loudness', 3), 'tractus_analyse: unknown option "loudness"; known options: radiation';
    @() tractus_analyse(p3cfg, 3, 3), 'tractus_analyse: option 1: the name must be text';
    @() tractus_fit([1090 730 2440]), 'tractus_fit: the targets must rise from F1 to F3, but F2 (730 Hz) is not above F1 (1090 Hz)';
    @() tractus_fit([730 1090]), 'tractus_fit: formants must be 3';
    @() tractus_fit([730 1090 2440], 'verbose', true), 'tractus_fit: unknown option "verbose"';
    @() tractus_fit([730 1090 2440], 'starts', 1001), 'tractus_fit: the start count must be a whole number from 1 to 1000';
    @() tractus_fit([730 1090 2440], 'starts', 2.5), 'tractus_fit: the start count must be a whole number from 1 to 1000';
    @() tractus_fit([730 1090 2440], 'starts', 'many'), 'tractus_fit: the start count must be a whole number from 1 to 1000';
    @() tractus_synthesise(3), 'tractus_synthesise: the score must be one struct';
    @() tractus_synthesise(rmfield(good_score, 'TF0')), 'tractus_synthesise: score: missing key ''TF0''';
    @() tractus_synthesise(setfield(good_score, 'tf0', 1)), 'tractus_synthesise: score: unknown key ''tf0''';
    @() tractus_synthesise(setfield(good_score, 'dx', [1 2])), 'tractus_synthesise: dx: expected a number';
    @() tractus_synthesise(setfield(good_score, 'TAg0', [0 1; 2 3])), 'tractus_synthesise: TAg0[0]: expected [time_ms, value, kind]';
    @() tractus_synthesise(short_areas), 'tractus_synthesise: area_functions[1].areas: holds 5 areas; nss is 17';
    @() tractus_synthesise(stacked_areas), 'tractus_synthesise: area_functions[0].areas[0]: expected a number';
    @() tractus_synthesise(setfield(good_score, 'velum', [0 NaN 1])), 'tractus_synthesise: velum[0]: expected a number';
    @() tractus_synthesise(setfield(good_score, 'velum', [0 0.3])), 'tractus_synthesise: velum[0]: expected [time_ms, value, kind]';
    @() tractus_synthesise(good_score, 'rate', 11025), 'tractus_synthesise: the output rate 11025 Hz is not offered';
    @() tractus_synthesise(good_score, 'speaker', 'giant'), 'tractus_synthesise: unknown speaker ''giant''; known speakers: male, female, child';
    @() tractus_synthesise(good_score, 'loudness', 2), 'tractus_synthesise: the options are ''rate'' and ''speaker''';
    @() tractus_synthesise('no_such_score.json'), 'tractus_synthesise: cannot read ''no_such_score.json'''};
  for i = 1:rows(refusals)
    expect_refusal(refusals{i, 1}, 'tractus:badArgument', refusals{i, 2}, ...
                   sprintf('refusal %d (%s)', i, refusals{i, 2}));
    expect_equal(tractus_analyse('AA', 'radiation', 2, 'walls', false).levels, TransF, ...
                 'levels after a refusal');
  end

  % The bare fit refuses what the core cannot take, and the next fit is the
  % same as before.
  bare = {[730 1090], [1 1 0 0], phycons, 0, 'targets must hold 3 real double values';
          single([730 1090 2440]), [1 1 0 0], phycons, 0, 'targets must hold 3 real double values';
          [730 1090 2440], [1 1 0], phycons, 0, 'tractcfg must hold 4 real double values';
          [730 1090 2440], [1 1 0 0], phycons, [0 0], 'nasal_area must be one real double value';
          [730 NaN 2440], [1 1 0 0], phycons, 0, 'tractus_fit_formants: '};
  reference = tractus_fit_formants([730 1090 2440], [1 1 0 0], phycons, 0);
  for i = 1:rows(bare)
    caught = [];
    try
      tractus_fit_formants(bare{i, 1:4});
    catch caught
    end
    assert(~isempty(caught) && ~isempty(strfind(caught.message, bare{i, 5})), ...
           'bare fit %d: "%s"', i, ifelse_message(caught));
    expect_equal(tractus_fit_formants([730 1090 2440], [1 1 0 0], phycons, 0), reference, ...
                 'the bare fit after a refusal');
  end
  refused_call(@() tractus_fit_formants([730 1090 2440]), ...
               'tractus_fit_formants: usage: FIT = tractus_fit_formants(targets, tractcfg, phycons, nasal_area[, starts])');
  % The start count of the bare call, as every front end bounds it.
  for starts = {0, 1001, 2.5, 'many', [8 8]}
    refused_call(@() tractus_fit_formants([730 1090 2440], [1 1 0 0], phycons, 0, starts{1}), ...
                 'tractus_fit_formants: the start count must be a whole number from 1 to 1000');
  end

  % What the synthesis refuses comes through with an identifier of its own,
  % naming the column and its place in the score.
  late = good_score;
  late.TAgP(2, 1) = 0;
  synthesis_refusals = {
    setfield(good_score, 'dx', 1e10), 'tractus_synthesise: the synthesis became unstable';
    setfield(good_score, 'nss', 41), 'tractus_synthesise: nss must be a finite number whose integer part is 1 to 40';
    late, 'tractus_synthesise: TAgP column 2: falls on the same sample as the column before it or earlier; breakpoint samples must strictly increase (TAgP column 2 is TAgP[1] of the score)'};
  for i = 1:rows(synthesis_refusals)
    caught = [];
    try
      tractus_synthesise(synthesis_refusals{i, 1});
    catch caught
    end
    assert(~isempty(caught) && strcmp(caught.identifier, 'tractus:synthesisFailed') ...
           && strncmp(caught.message, synthesis_refusals{i, 2}, numel(synthesis_refusals{i, 2})), ...
           'synthesis refusal %d: "%s"', i, ifelse_message(caught));
    expect_equal(tractus_synthesise(good_score), expected, 'the signal after a refused synthesis');
  end
end

function text = ifelse_message(caught)
  text = 'not refused';
  if ~isempty(caught)
    text = caught.message;
  end
end
