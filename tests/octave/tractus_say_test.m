function tractus_say_test()
%TRACTUS_SAY_TEST Speech from phonemes: the signal scaled as the command line writes it, its
%score in the form of a score file that tractus_synthesise sounds again, the options by the
%names of tractus say, and the refusals with their identifiers.
  [sig, score] = tractus_say('HH AH0 L OW1', 'f0', [0 110; 300 130], 'voice', 'breathy', 'raw', true);
  assert(iscolumn(sig) && isa(sig, 'double'), 'the signal is not a double column');
  expect_equal(rows(sig), floor(22050 * score.TAg0(end, 1) / 1000) + 1, 'signal length at 22050 Hz');
  expect_equal(fieldnames(score)', {'description', 'nss', 'dx', 'TAg0', 'TAgP', 'TF0', ...
                                    'turbulence', 'area_functions'}, 'score fields of an oral text');
  expect_equal(score.turbulence, 'reynolds', 'the noise sources of speech');
  expect_equal(score.TF0(1:2, 2)', [110 130], 'requested F0');
  expect_equal(size(score.area_functions(1).areas), [1 score.nss], 'areas of an area function');
  % The score is the file form: tractus_synthesise gives the same sound;
  % without its turbulence field it has tollvex's noise sources, and
  % tollvex gives the same from its matrices.
  expect_equal(tractus_synthesise(score, 'rate', 22050), sig, 'tractus_synthesise of the score');
  cubic = tractus_synthesise(rmfield(score, 'turbulence'), 'rate', 22050);
  assert(max(abs(cubic - sig)) > 0.01 * max(abs(sig)), 'the noise sources changed nothing');
  cubic = tractus_synthesise(rmfield(score, 'turbulence'));
  columns = score.area_functions;
  clear tollvex
  again = tollvex(score.nss, score.TAg0', score.TAgP', score.TF0', ...
                  [[columns.time_ms]; [columns.kind]; [columns.noise_offset]], ...
                  reshape([columns.areas], score.nss, []), score.dx);
  expect_equal(again, cubic, 'tollvex of the score''s matrices');
  % Scaled by default, as `tractus say` writes it: the peak at 0.9.
  scaled = tractus_say('HH AH0 L OW1', 'f0', '0:110,300:130', 'voice', 'breathy');
  expect_equal(max(abs(scaled)), double(single(0.9)), 'the peak of a scaled signal');
  expect_equal(scaled, double(single(sig * (double(single(0.9)) / max(abs(sig))))), 'scaled as the raw');
  % A nasal opens the port; its score synthesises again to the same sound.
  [nasal, nasal_score] = tractus_say('AA M AA~', 'raw', true);
  assert(isfield(nasal_score, 'velum') && max(nasal_score.velum(:, 2)) > 0, 'no velum track');
  expect_equal(tractus_synthesise(nasal_score, 'rate', 22050), nasal, ...
               'tractus_synthesise of the nasal score');
  % The next call synthesises on the nasal tract the session keeps.
  expect_equal(tractus_say('AA M AA~', 'raw', true), nasal, 'a second nasal call');
  % Every option by name, in any letter case; a rate natively.
  [fast, fast_score] = tractus_say('AA IY', 'Speaker', 'child', 'TEMPO', 1.5, 'rate', 22050, ...
                                   'sections', 20, 'vowel_ms', 300, 'transition_ms', 60, 'raw', 1);
  expect_equal(fast_score.nss, 20, 'sections');
  % The vowels, then the silence in which the voice dies away.
  expect_equal(fast_score.TF0(end - 1, 1), 400, 'the vowels of 300 ms at tempo 1.5');
  fast_ms = fast_score.TAg0(end, 1);
  assert(fast_ms > 400, 'no silence after the vowels');
  expect_equal(rows(fast), round(22050 * fast_ms / 1000) + 1, 'samples at 22050 Hz');
  expect_equal(tractus_synthesise(fast_score, 'rate', 22050), fast, 'the score at its rate');
  slow = tractus_say('AA S AA');
  quick = tractus_say('AA S AA', 'tempo', 2);
  % The phonemes take half the time; the silence after them is as long.
  ending = 22.05 * (fast_ms - 400);
  assert(abs(rows(quick) - ending - (rows(slow) - ending + 1) / 2) < 5, ...
         'tempo 2 gives %d samples of %d', rows(quick), rows(slow));

  % Refusals, each followed by a good call: the identifier and the core's
  % message.
  usage = 'tractus_say: usage: [SIG, SCORE] = tractus_say(PHONEMES, NAME, VALUE, ...) with the names speaker, voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw';
  refusals = {
    {'AA XX'}, 'tractus:badArgument', 'tractus_say: unknown phoneme ''XX'' at position 2';
    {'AA M~'}, 'tractus:badArgument', 'tractus_say: ''M~'' at position 2: only vowels and diphthongs are nasalised';
    {''}, 'tractus:badArgument', 'tractus_say: no phoneme to say: the text is empty';
    {'AA:x'}, 'tractus:badArgument', 'tractus_say: malformed duration ''AA:x'' at position 1';
    {'AA', 'f0', '0:120,200:20'}, 'tractus:badArgument', 'tractus_say: F0 breakpoint ''200:20'' (breakpoint 2) lies outside 40 to 1000 Hz';
    {'AA', 'f0', [0 120; 200 20]}, 'tractus:badArgument', 'tractus_say: F0 breakpoint ''200:20'' (breakpoint 2) lies outside 40 to 1000 Hz';
    {'AA', 'f0', [0 120 1]}, 'tractus:badArgument', 'tractus_say: the value of ''f0'' must be';
    {'AA', 'voice', 'husky'}, 'tractus:badArgument', 'tractus_say: unknown voice ''husky''; known voices: breathy, modal, pressed';
    {'AA', 'tempo', 'fast'}, 'tractus:badArgument', 'tractus_say: the value of ''tempo'' must be a number';
    {'AA', 'tempo', 5}, 'tractus:badArgument', 'tractus_say: the tempo must lie between 0.25 and 4';
    {'AA', 'rate', 11025}, 'tractus:badArgument', 'tractus_say: the output rate 11025 Hz is not offered; the rates are 10000, 16000, 22050, 44100 and 48000 Hz';
    {'AA', 'sections', 41}, 'tractus:badArgument', 'tractus_say: the section count must be a whole number from 1 to 40';
    {'AA', 'vowel_ms', 5}, 'tractus:badArgument', 'tractus_say: the time per vowel must lie between 20 and 10000 ms';
    {'AA IY', 'vowel_ms', 100, 'transition_ms', 60}, 'tractus:badArgument', 'tractus_say: the transition must last at least 1 ms and at most half the time per vowel';
    {'AA', 'raw', 'yes'}, 'tractus:badArgument', 'tractus_say: the value of ''raw'' must be true or false';
    {'AA', 'colour', 1}, 'tractus:badArgument', 'tractus_say: unknown option ''colour''; options: speaker, voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw';
    {'AA', 'voice'}, 'tractus:badArgument', usage;
    {3}, 'tractus:badArgument', 'tractus_say: PHONEMES must be a character vector of phonemes';
    % A NUL would end the text the core sees, silently dropping the rest.
    {['AA' char(0) 'IY UW']}, 'tractus:badArgument', 'tractus_say: PHONEMES holds a NUL character at position 3';
    {'AA', 'voice', ['modal' char(0) 'x']}, 'tractus:badArgument', ...
        'tractus_say: the value of ''voice'' holds a NUL character at position 6';
    {'AA', ['voice' char(0)], 'modal'}, 'tractus:badArgument', 'tractus_say: an option name holds a NUL character at position 6'};
  for i = 1:rows(refusals)
    arguments = refusals{i, 1};
    caught = [];
    try
      tractus_say(arguments{:});
    catch caught
    end
    assert(~isempty(caught), 'case %d was not refused', i);
    expect_equal(caught.identifier, refusals{i, 2}, sprintf('the identifier of case %d', i));
    assert(strncmp(caught.message, refusals{i, 3}, numel(refusals{i, 3})), ...
           'case %d: message "%s", expected "%s"', i, caught.message, refusals{i, 3});
    expect_equal(tractus_say('AA S AA'), slow, 'a call after a refusal');
  end
end
