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

  % Refused names, each followed by a good call.
  refusals = {
    'XX', 'tractus_preset: unknown preset "XX"';
    'aa', 'tractus_preset: unknown preset "aa"';
    '', 'tractus_preset: unknown preset ""';
    'a b', 'tractus_preset: unknown preset "a b"'};
  for i = 1:rows(refusals)
    refused_call(@() tractus_preset(refusals{i, 1}), refusals{i, 2});
    expect_equal(tractus_preset('neutral'), zeros(1, 8), 'neutral after a refusal');
  end
  caught = [];
  try
    tractus_preset(3);
  catch caught
  end
  assert(~isempty(caught) && strncmp(caught.message, 'tractus_preset:', 15), 'a number as name');

  % Where the file is found: the current folder first, then beside the helper.
  source_dir = pwd();
  scratch = tempname();
  helper = fullfile(scratch, 'bin');
  work = fullfile(scratch, 'work');
  mkdir(fullfile(helper, 'data'));
  mkdir(fullfile(work, 'data'));
  copyfile(which('tractus_preset'), helper);
  addpath(helper);
  cleanup = onCleanup(@() remove_scratch(scratch, helper, source_dir));
  write_bytes(fullfile(helper, 'data', 'presets.json'), '{"neutral": [0,0,0,0,0,0,0,0], "beside": [1,2,3,0,0,0,0,0]}');
  cd(work);
  expect_equal(tractus_preset(), {'neutral', 'beside'}, 'names from the file beside the helper');
  expect_equal(tractus_preset('beside'), [1 2 3 0 0 0 0 0], 'preset from beside the helper');
  write_bytes(fullfile(work, 'data', 'presets.json'), '{"here": [0,0,0,0,0,0,-1,0]}');
  expect_equal(tractus_preset(), {'here'}, 'names from the current folder');
  expect_equal(tractus_preset('here'), [0 0 0 0 0 0 -1 0], 'preset from the current folder');
  refused_call(@() tractus_preset('beside'), 'tractus_preset: unknown preset "beside"');
end

function remove_scratch(scratch, helper, source_dir)
  cd(source_dir);
  rmpath(helper);
  confirm_recursive_rmdir(false, 'local');
  rmdir(scratch, 's');
end
