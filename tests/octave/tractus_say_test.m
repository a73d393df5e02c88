function tractus_say_test()
%TRACTUS_SAY_TEST Speech from phonemes: the signal, its score for tollvex, the options and the refusals.
  [sig, score] = tractus_say('HH AH0 L OW1', 'f0', [0 110; 300 130], 'voice', 'breathy');
  assert(iscolumn(sig) && isa(sig, 'double'), 'the signal is not a double column');
  expect_equal(rows(sig), floor(10 * score.TAg0(1, end)) + 1, 'signal length');
  expect_equal(sort(fieldnames(score))', sort({'nss', 'TAg0', 'TAgP', 'TF0', 'TAF1', 'TAF2', 'dx', 'velum'}), ...
               'score fields');
  expect_equal(size(score.velum), [3 0], 'the velum of an oral text');
  expect_equal(score.TF0(2, 1:2), [110 130], 'requested F0');
  % The score is what tollvex takes: it gives the same sound.
  clear tollvex
  again = tollvex(score.nss, score.TAg0, score.TAgP, score.TF0, score.TAF1, score.TAF2, score.dx);
  expect_equal(again, sig, 'tollvex of the score');
  % A nasal opens the port; its score synthesises again to the same sound.
  [nasal, nasal_score] = tractus_say('AA M AA~');
  assert(size(nasal_score.velum, 1) == 3 && max(nasal_score.velum(2, :)) > 0, 'no velum track');
  expect_equal(tractus_synthesise_nasal(nasal_score.nss, nasal_score.TAg0, nasal_score.TAgP, ...
                                        nasal_score.TF0, nasal_score.TAF1, nasal_score.TAF2, ...
                                        nasal_score.dx, nasal_score.velum), nasal, ...
               'tractus_synthesise_nasal of the score');
  % The next call synthesises on the nasal tract the speaker keeps.
  expect_equal(tractus_say('AA M AA~'), nasal, 'a second nasal call');
  caught = [];
  try
    tractus_synthesise_nasal(nasal_score.nss, nasal_score.TAg0, nasal_score.TAgP, nasal_score.TF0, ...
                             nasal_score.TAF1, nasal_score.TAF2, nasal_score.dx, [0 100; -0.1 -0.1; 1 1]);
  catch caught
  end
  assert(~isempty(caught) && ~isempty(strfind(caught.message, 'velum column 1')), ...
         'a negative port area was not refused');
  % The contour as text is the same contour; a call repeats exactly.
  expect_equal(tractus_say('HH AH0 L OW1', 'f0', '0:110,300:130', 'voice', 'breathy'), sig, ...
               'contour as text');
  slow = tractus_say('AA S AA');
  fast = tractus_say('AA S AA', 'tempo', 2);
  assert(abs(rows(fast) - (rows(slow) + 1) / 2) < 5, 'tempo 2 gives %d samples of %d', rows(fast), rows(slow));

  % Refusals, each followed by a good call.
  refusals = {
    {'AA XX'}, 'tractus_say: unknown phoneme ''XX'' at position 2';
    {'AA M~'}, 'tractus_say: ''M~'' at position 2: only vowels and diphthongs are nasalised';
    {''}, 'tractus_say: no phoneme to say: the text is empty';
    {'AA:x'}, 'tractus_say: malformed duration ''AA:x'' at position 1';
    {'AA', 'f0', '0:120,200:20'}, 'tractus_say: F0 breakpoint ''200:20'' (breakpoint 2) lies outside 40 to 1000 Hz';
    {'AA', 'voice', 'husky'}, 'tractus_say: unknown voice ''husky''; known voices: breathy, modal, pressed';
    {'AA', 'tempo', 'fast'}, 'tractus_say: the value of ''tempo'' must be a number';
    {'AA', 'colour', 1}, 'tractus_say: unknown option ''colour''; options: voice, f0, tempo, sections, speaker';
    {'AA', 'voice'}, 'tractus_say: usage: [SIG, SCORE] = tractus_say(TEXT, ''voice'', V, ''f0'', F0, ''tempo'', T, ''sections'', N, ''speaker'', S)';
    {3}, 'tractus_say: TEXT must be a character vector of phonemes';
    % A NUL would end the text the core sees, silently dropping the rest.
    {['AA' char(0) 'IY UW']}, 'tractus_say: TEXT holds a NUL character at position 3';
    {'AA', 'voice', ['modal' char(0) 'x']}, ...
        'tractus_say: the value of ''voice'' holds a NUL character at position 6';
    {'AA', ['voice' char(0)], 'modal'}, 'tractus_say: an option name holds a NUL character at position 6'};
  for i = 1:rows(refusals)
    arguments = refusals{i, 1};
    caught = [];
    try
      tractus_say(arguments{:});
    catch caught
    end
    assert(~isempty(caught), 'case %d was not refused', i);
    assert(strncmp(caught.message, refusals{i, 2}, numel(refusals{i, 2})), ...
           'case %d: message "%s", expected "%s"', i, caught.message, refusals{i, 2});
    expect_equal(tractus_say('AA S AA'), slow, 'a call after a refusal');
  end
end
