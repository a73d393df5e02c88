function tractus_analyse_tube_test()
%TRACTUS_ANALYSE_TUBE_TEST tractus_analyse_tube: a uniform tube resonates where the physics puts
%it and equals the command line's analysis of the same tube; an articulation's area function
%gives that articulation's results; bad arguments are refused with tractus:badArgument naming
%the argument, and a refused call loses nothing.
  % A uniform 17.5 cm tube, rigid walls, ideal open end: closed at the
  % glottis, open at the lips, it resonates at (2n - 1) c / 4L.
  sections = 35;
  areas = 3 * ones(1, sections);
  lengths = 0.5 * ones(1, sections);
  grid = 50:50:5000;
  [console, uniform] = evalc(['tractus_analyse_tube(areas, 0.5, ''radiation'', 0, ' ...
                              '''walls'', false, ''grid'', grid)']);
  expect_equal(console, '', 'console text of a tube analysis');
  sound_velocity = 35000;
  quarter_wave = (2 * (1:5)' - 1) * sound_velocity / (4 * sum(lengths));
  assert(numel(uniform.formants) >= 5, 'the uniform tube has %d formants below 5000 Hz', ...
         numel(uniform.formants));
  deviation = abs(uniform.formants(1:5) - quarter_wave) ./ quarter_wave;
  assert(all(deviation < 0.02), 'uniform tube formants %s, expected %s', ...
         mat2str(uniform.formants(1:5)', 5), mat2str(quarter_wave'));
  expect_equal(uniform.areas, areas, 'the areas analysed');
  expect_equal(uniform.lengths, lengths, 'one length for every section');
  expect_equal(uniform.grid_frequencies, grid', 'the grid frequencies');
  assert(isequal(size(uniform.frequencies), size(uniform.levels), size(uniform.phases)) ...
         && isequal(size(uniform.grid_levels), size(uniform.grid_phases), [numel(grid) 1]), ...
         'the shapes of the transfer functions');
  assert(all(abs(uniform.phases) <= pi) && all(abs(uniform.grid_phases) <= pi), ...
         'phases outside -pi .. pi');
  % Between the first two resonances the level on the grid peaks at the first.
  [~, peak] = max(uniform.grid_levels(grid < 1000));
  assert(abs(grid(peak) - quarter_wave(1)) <= 50, 'the grid peaks at %g Hz', grid(peak));

  % The same tube through the command line gives the same numbers.
  tool = getenv('TRACTUS_TOOL');
  if isempty(tool)
    printf('TRACTUS_TOOL is not set: the comparison with the command line is left out\n');
  else
    folder = tempname();
    mkdir(folder);
    cleanup = onCleanup(@() remove_scratch(folder, pwd()));
    tube_file = fullfile(folder, 'tube.txt');
    file = fopen(tube_file, 'w');
    fprintf(file, '# length_cm area_cm2\n');
    fprintf(file, '%.17g %.17g\n', [lengths; areas]);
    fclose(file);
    [status, output] = system(sprintf(['"%s" analyse --areas "%s" --tractcfg 0,0,0,0 ' ...
                                       '--grid 50,5000,50 --json'], tool, tube_file));
    assert(status == 0, 'the command line refused the tube: %s', output);
    % The results are single precision; jsondecode may miss the last bit of
    % a double, never the single it came from.
    cli = jsondecode(output);
    same = {uniform.frequencies, cli.transfer_function.frequencies_hz, 'scan frequencies';
            uniform.levels, cli.transfer_function.levels_db, 'levels on the scan';
            uniform.phases, cli.transfer_function.phases_rad, 'phases on the scan';
            uniform.grid_levels, cli.grid.levels_db, 'levels on the grid';
            uniform.grid_phases, cli.grid.phases_rad, 'phases on the grid';
            uniform.formants, cli.formants.frequencies_hz, 'formants';
            uniform.bandwidths, cli.formants.bandwidths_hz, 'bandwidths';
            uniform.amplitudes, cli.formants.amplitudes_db, 'amplitudes'};
    for i = 1:rows(same)
      expect_equal(single(same{i, 1}), single(same{i, 2}), ['the command line''s ' same{i, 3}]);
      expect_equal(double(single(same{i, 1})), same{i, 1}, [same{i, 3} ' in single precision']);
    end
  end

  % An articulation's own area function gives that articulation's results,
  % with the nasal branch as well.
  aa = tractus_preset('AA');
  settings = {{}, {'radiation', 2, 'walls', false}, {'nasal', true, 'nasal_area', 0.4}};
  for i = 1:numel(settings)
    model = tractus_analyse(aa(1:7), settings{i}{:});
    tube = tractus_analyse_tube(model.areas, model.lengths, settings{i}{:});
    expect_equal(tube.levels, model.levels, sprintf('levels of setting %d', i));
    expect_equal([tube.formants tube.bandwidths tube.amplitudes], ...
                 [model.formants model.bandwidths model.amplitudes], ...
                 sprintf('formants of setting %d', i));
  end

  % Refusals: the identifier and the start of the message, which names the
  % argument and its shape or unit; each is followed by a good call.
  four = 2 * ones(1, 4);
  refusals = {
    @() tractus_analyse_tube(areas), 'tractus_analyse_tube: usage: R = tractus_analyse_tube(AREAS, LENGTHS';
    @() tractus_analyse_tube(reshape(areas(1:4), 2, 2), 1), 'tractus_analyse_tube: areas must be a vector of 1 to 200 numbers: the area of every section in cm^2';
    @() tractus_analyse_tube('open', 1), 'tractus_analyse_tube: areas must be a vector';
    @() tractus_analyse_tube([ones(4, 1) four(:)], 1), 'tractus_analyse_tube: areas is 4 x 2, a matrix; give the areas and the lengths as two vectors';
    @() tractus_analyse_tube([2 NaN 2], 1), 'tractus_analyse_tube: areas must hold finite numbers; element 1 is nan';
    @() tractus_analyse_tube([2 -1 2], 1), 'tractus_analyse_tube: section 2 from the glottis has an area of -1 cm^2; every area must be at least 0';
    @() tractus_analyse_tube([2 2], [1 0]), 'tractus_analyse_tube: section 2 from the glottis has a length of 0 cm; every length must be above 0';
    @() tractus_analyse_tube([2 2], [1 1 1]), 'tractus_analyse_tube: lengths needs one length per area: 2 values, it has 3';
    @() tractus_analyse_tube([2 2], {1}), 'tractus_analyse_tube: lengths must be a vector of 1 to 200 numbers: the length of every section in cm';
    @() tractus_analyse_tube(ones(1, 201), 0.1), 'tractus_analyse_tube: a tube has 1 to 200 sections, not 201';
    @() tractus_analyse_tube(four, 1, 'nasal', true, 'coupling_section', 4), 'tractus_analyse_tube: the nasal branch joins after section 1 to 3 of this tube';
    @() tractus_analyse_tube(four, 1, 'coupling_section', 2.5), 'tractus_analyse_tube: coupling_section must be one whole number';
    @() tractus_analyse_tube(four, 1, 'grid', [100 -5]), 'tractus_analyse_tube: grid must hold frequencies above 0 Hz; element 1 is -5';
    @() tractus_analyse_tube(four, 1, 'grid', ones(2, 2)), 'tractus_analyse_tube: grid must be a vector of frequencies in Hz';
    @() tractus_analyse_tube(four, 1, 'radiation', 5), 'tractus_analyse_tube: radiation must be 0 (ideal open end), 1 (piston formula) or 2';
    @() tractus_analyse_tube(four, 1, 'constants', [0.00114 0 1600 1.5 300000]), 'tractus_analyse_tube: the sound velocity (cm/s) must be above 0, not 0';
    @() tractus_analyse_tube(four, 1, 'nasal', true, 'nasal_area', -1), 'tractus_analyse_tube: the nasal coupling area must be a finite number of at least 0 cm^2, not -1';
    @() tractus_analyse_tube(four, 1, 'frequencies', 100), 'tractus_analyse_tube: unknown option "frequencies"; known options: radiation'};
  for i = 1:rows(refusals)
    expect_refusal(refusals{i, 1}, 'tractus:badArgument', refusals{i, 2}, ...
                   sprintf('refusal %d (%s)', i, refusals{i, 2}));
    again = tractus_analyse_tube(areas, lengths, 'radiation', 0, 'walls', false, 'grid', grid);
    expect_equal(again, uniform, sprintf('the analysis after refusal %d', i));
  end

  % The bare call refuses what it cannot convert, and the next call is right.
  phycons = [0.00114 35000 1600 1.5 300000];
  bare = {{areas, lengths, [0 0 0], phycons, 0, 9, []}, 'tractcfg must hold 4 real double values';
          {single(areas), lengths, [0 0 0 0], phycons, 0, 9, []}, 'areas must hold real double values';
          {areas, lengths, [0 0 0 0], phycons, 0, 9.5, []}, 'coupling_section must be a whole number';
          {areas, lengths, [0 0 0 0], phycons, 0, 9}, 'tractus_tube_analysis: usage: R = tractus_tube_analysis('};
  for i = 1:rows(bare)
    caught = [];
    try
      tractus_tube_analysis(bare{i, 1}{:});
    catch caught
    end
    assert(~isempty(caught) && ~isempty(strfind(caught.message, bare{i, 2})), ...
           'bare call %d: "%s"', i, message_of(caught));
    plain = tractus_tube_analysis(areas, lengths, [0 0 0 0], phycons, 0, 9, grid);
    expect_equal(plain.formants, uniform.formants, 'the bare call after a refusal');
  end
end

function text = message_of(caught)
  text = 'not refused';
  if ~isempty(caught)
    text = caught.message;
  end
end
