function tractus_preset_test()
%TRACTUS_PRESET_TEST The vowel presets by name: list, values, refusals and where the file is found.
  vowels = {'IY', 'IH', 'EH', 'AE', 'AA', 'AO', 'UH', 'UW', 'AH', 'ER'};
  names = tractus_preset();
  assert(iscellstr(names) && rows(names) == 1, 'the names are not a row of texts');
  expect_equal(sort(names), sort([{'neutral'}, vowels]), 'preset names');

  expect_equal(tractus_preset('neutral'), zeros(1, 8), 'neutral preset');
  expect_equal(tractus_preset("AA"), tractus_preset('AA'), 'a string name');
  for k = 1:numel(vowels)
    p3cfg = tractus_preset(vowels{k});
    assert(isa(p3cfg, 'double') && isequal(size(p3cfg), [1 8]), '%s is not a 1x8 double', vowels{k});
    assert(all(abs(p3cfg(1:7)) <= 3), '%s has a parameter beyond 3', vowels{k});
    expect_equal(p3cfg(8), 0, sprintf('nasal coupling of %s', vowels{k}));
  end

  % The presets drive Zandrel directly: the front vowel has the high F2, the
  % back rounded one the low F2.
  [tractcfg, phycons] = neutral_inputs();
  [~, ~, Fmts_IY] = three_outputs(@() Zandrel(tractcfg, phycons, tractus_preset('IY')));
  [~, ~, Fmts_UW] = three_outputs(@() Zandrel(tractcfg, phycons, tractus_preset('UW')));
  assert(Fmts_IY(2) > 2000 && Fmts_UW(2) < 1000, 'F2 of IY %g and UW %g', Fmts_IY(2), Fmts_UW(2));

  % A name that matches no preset exactly may differ from one in letter
  % case only, as on the command line.
  case_names = {'aa', 'AA'; 'Aa', 'AA'; 'iY', 'IY'; 'NEUTRAL', 'neutral'};
  for i = 1:rows(case_names)
    expect_equal(tractus_preset(case_names{i, 1}), tractus_preset(case_names{i, 2}), ...
                 sprintf('preset "%s"', case_names{i, 1}));
  end

  % Refused names, each followed by a good call.
  known = 'known presets: AA, AE, AH, AO, EH, ER, IH, IY, UH, UW, neutral';
  refusals = {
    'XX', ['tractus_preset: unknown preset ''XX''; ' known];
    'AAA', ['tractus_preset: unknown preset ''AAA''; ' known];
    '', ['tractus_preset: unknown preset ''''; ' known];
    'a b', ['tractus_preset: unknown preset ''a b''; ' known];
    % A NUL would end the name the core sees: "IY\0junk" would be IY.
    ['IY' char(0) 'junk'], 'tractus_preset: the preset name holds a NUL character at position 3';
    [char(0) 'AA'], 'tractus_preset: the preset name holds a NUL character at position 1'};
  for i = 1:rows(refusals)
    refused_call(@() tractus_preset(refusals{i, 1}), refusals{i, 2});
    try
      tractus_preset(refusals{i, 1});
    catch caught
      expect_equal(caught.identifier, 'tractus:badArgument', 'the identifier of an unknown preset');
    end
    expect_equal(tractus_preset('neutral'), zeros(1, 8), 'neutral after a refusal');
  end
  bad_calls = {@() tractus_preset(3), @() tractus_preset(['AA'; 'IY']), @() tractus_preset({'AA'}), ...
               @() tractus_preset('AA', 'IY')};
  for i = 1:numel(bad_calls)
    caught = [];
    try
      bad_calls{i}();
    catch caught
    end
    assert(~isempty(caught) && strncmp(caught.message, 'tractus_preset:', 15), ...
           'bad call %d is not refused by tractus_preset', i);
    expect_equal(caught.identifier, 'tractus:badArgument', sprintf('the identifier of bad call %d', i));
    expect_equal(tractus_preset('AA'), [2.09, 1.98, -0.71, 0.05, 0.77, -0.58, 0.17, 0], 'AA after a bad call');
  end

  % Where the file is found: the current folder first, then beside the MEX
  % file.
  source_dir = pwd();
  scratch = tempname();
  helper = fullfile(scratch, 'bin');
  work = fullfile(scratch, 'work');
  mkdir(fullfile(helper, 'data'));
  mkdir(fullfile(work, 'data'));
  copyfile(which('tractus_preset'), helper);
  addpath(helper);
  cleanup = onCleanup(@() remove_scratch(scratch, helper, source_dir));
  assert(strncmp(which('tractus_preset'), helper, numel(helper)), 'the copy beside the scratch data is not used');
  write_bytes(fullfile(helper, 'data', 'presets.json'), '{"neutral": [0,0,0,0,0,0,0,0], "beside": [1,2,3,0,0,0,0,0]}');
  cd(work);
  work = pwd();  % as the MEX file sees it, with any link in the path resolved
  expect_equal(tractus_preset(), {'beside', 'neutral'}, 'names from the file beside the MEX file');
  expect_equal(tractus_preset('beside'), [1 2 3 0 0 0 0 0], 'preset from beside the MEX file');
  here_file = fullfile(work, 'data', 'presets.json');
  write_bytes(here_file, '{"here": [0,0,0,0,0,0,-1,0]}');
  expect_equal(tractus_preset(), {'here'}, 'names from the current folder');
  expect_equal(tractus_preset('here'), [0 0 0 0 0 0 -1 0], 'preset from the current folder');
  refused_call(@() tractus_preset('beside'), 'tractus_preset: unknown preset ''beside''; known presets: here');

  % A malformed presets file is refused with its path and the fault, by
  % both calls; once it is mended the next call reads it afresh.
  eight_numbers = 'is not a list of 8 numbers (seven parameters and the nasal coupling area)';
  malformed = {
    '{"here": [0,0,0,0,0,0,-1,0]', 'line 1';
    '[[0,0,0,0,0,0,0,0]]', 'the presets must be one JSON object from names to 8 numbers';
    '{"short": [0,0,0,0,0,0,0]}', ['preset ''short'' ' eight_numbers];
    '{"text": [0,0,0,0,0,0,0,"0"]}', ['preset ''text'' ' eight_numbers];
    sprintf('{"ok": [0,0,0,0,0,0,0,0],\n "huge": [0,0,0,1e400,0,0,0,0]}'), 'line 2';
    '', 'line 1'};
  for i = 1:rows(malformed)
    write_bytes(here_file, malformed{i, 1});
    for call = {@() tractus_preset(), @() tractus_preset('here')}
      caught = [];
      try
        call{1}();
      catch caught
      end
      assert(~isempty(caught), 'malformed file %d is accepted', i);
      expect_equal(caught.identifier, 'tractus:presetFailed', 'the identifier of a malformed file');
      assert(strncmp(caught.message, ['tractus_preset: ' here_file ': '], numel(here_file) + 18) ...
             && ~isempty(strfind(caught.message, malformed{i, 2})), ...
             'malformed file %d: message "%s", expected the file and "%s"', i, caught.message, malformed{i, 2});
    end
    write_bytes(here_file, '{"here": [0,0,0,0,0,0,-1,0]}');
    expect_equal(tractus_preset('here'), [0 0 0 0 0 0 -1 0], 'preset once the file is mended');
  end

  % Without any presets file the message names both folders tried.
  delete(here_file);
  delete(fullfile(helper, 'data', 'presets.json'));
  refused_call(@() tractus_preset(), ['tractus_preset: no data/presets.json in ' work ', ' helper]);
end

function remove_scratch(scratch, helper, source_dir)
  cd(source_dir);
  rmpath(helper);
  confirm_recursive_rmdir(false, 'local');
  rmdir(scratch, 's');
end
