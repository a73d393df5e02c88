function tractus_say_test()
%TRACTUS_SAY_TEST Speech from phonemes and English text: the signal scaled as the command line
%writes it, its score in the form of a score file that tractus_synthesise sounds again, its
%segments, the options by the names of tractus say, and the refusals with their identifiers.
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

  % English text, with or without an empty PHONEMES first: the signal,
  % the score and the segments, each with its word.
  [hello, hello_score, segments] = tractus_say('text', 'Hello, world.');
  expect_equal(tractus_say('', 'Text', 'Hello, world.'), hello, 'an empty PHONEMES before the text');
  expect_equal(hello_score.description, 'tractus_say --text Hello, world.', 'the description of a text');
  expect_equal(fieldnames(segments)', {'phone', 'start_ms', 'end_ms', 'release_ms', 'word', 'word_number'}, ...
               'the fields of the segments');
  expect_equal(size(segments), [1 9], 'a segment per phoneme, the pause too');
  expect_equal(strjoin({segments.phone}, ' '), 'HH AH0 L OW1 _ W ER1 L D', 'the phones of the text');
  expect_equal({segments([1 5 9]).word}, {'hello', '', 'world'}, 'the words of the segments');
  expect_equal([segments.word_number], [1 1 1 1 0 2 2 2 2], 'the word numbers');
  expect_equal([segments(2:end).start_ms], [segments(1:end-1).end_ms], 'the segments end to end');
  assert(all(isnan([segments(1:8).release_ms])), 'a release where there is no stop');
  assert(segments(9).release_ms > segments(9).start_ms && segments(9).release_ms < segments(9).end_ms, ...
         'the release of D lies inside it');
  % The sound goes on through the silence after the last segment.
  assert(abs(rows(hello) / 22.05 - hello_score.TAg0(end, 1)) <= 0.1, 'the sound ends with its score');
  assert(segments(end).end_ms < hello_score.TAg0(end, 1), 'no silence after the last segment');
  % The phonemes by name, and their segments, a word per run between pauses.
  [~, ~, named] = tractus_say('phonemes', 'HH AH0 L OW1 _ W ER1 L D');
  expect_equal({named([1 9]).word}, {'HH AH0 L OW1', 'W ER1 L D'}, 'the words of phonemes');
  % Each speaker in its own range; a question rises at its end.
  for s = {'male', 'female', 'child'}
    [~, question] = tractus_say('text', 'Is it here?', 'speaker', s{1});
    expect_equal(question.TF0(1, 2), tractus_speaker_info_f0(s{1}), sprintf('the %s F0 at the start', s{1}));
    assert(question.TF0(end, 2) > 1.2 * min(question.TF0(:, 2)), 'the %s question does not rise', s{1});
  end

  % Refusals, each followed by a good call: the identifier and the core's
  % message.
  usage = 'tractus_say: usage: [SIG, SCORE, SEGMENTS] = tractus_say(PHONEMES, NAME, VALUE, ...) or tractus_say(''text'', TEXT, NAME, VALUE, ...) with the names phonemes, text, speaker, voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw';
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
    % raw refused in the words of every front end.
    {'AA', 'raw', 'yes'}, 'tractus:badArgument', 'tractus_say: raw must be true or false (or 1 or 0)';
    {'AA', 'raw', 2}, 'tractus:badArgument', 'tractus_say: raw must be true or false (or 1 or 0)';
    {'AA', 'colour', 1}, 'tractus:badArgument', 'tractus_say: unknown option ''colour''; options: phonemes, text, speaker, voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw';
    {'AA', 'voice'}, 'tractus:badArgument', usage;
    {3}, 'tractus:badArgument', 'tractus_say: PHONEMES must be a character vector of phonemes';
    % A NUL would end the text the core sees, silently dropping the rest.
    {['AA' char(0) 'IY UW']}, 'tractus:badArgument', 'tractus_say: PHONEMES holds a NUL character at position 3';
    {'AA', 'voice', ['modal' char(0) 'x']}, 'tractus:badArgument', ...
        'tractus_say: the value of ''voice'' holds a NUL character at position 6';
    {'AA', ['voice' char(0)], 'modal'}, 'tractus:badArgument', 'tractus_say: an option name holds a NUL character at position 6';
    % English text: each problem by its name under tractus:text, with its
    % place; a megabyte of it, a word of 500 letters, an unknown mark.
    {'text', repmat('a', 1, 2^20)}, 'tractus:text:too_long', 'tractus_say: the text has 1048576 bytes; at most 16384 are read';
    {'text', ['ring ' char(7) ' bell']}, 'tractus:text:control_character', 'tractus_say: control character U+0007 at character 6';
    {'text', ['a ' repmat('x', 1, 500)]}, 'tractus:text:word_too_long', 'tractus_say: the word at character 3 has 500 letters; at most 50 are read';
    {'text', 'one # two'}, 'tractus:text:unknown_character', 'tractus_say: the character ''#'' (U+0023) at character 5 is not read';
    {'text', ''}, 'tractus:text:empty', 'tractus_say: no word to say';
    {'', 'text', '?!'}, 'tractus:text:empty', 'tractus_say: no word to say';
    {'text', 3}, 'tractus:badArgument', 'tractus_say: the value of ''text'' must be a character vector of English text';
    {'AA', 'text', 'Hello.'}, 'tractus:badArgument', 'tractus_say: give the phonemes or the text to say, not both';
    {'AA', 'phonemes', 'IY'}, 'tractus:badArgument', 'tractus_say: give the phonemes once';
    {'text', 'Hello.', 'vowel_ms', 200}, 'tractus:badArgument', 'tractus_say: the time per vowel is for phonemes'};
  for i = 1:rows(refusals)
    given = refusals{i, 1};
    expect_refusal(@() tractus_say(given{:}), refusals{i, 2}, refusals{i, 3}, ...
                   sprintf('case %d', i));
    expect_equal(tractus_say('AA S AA'), slow, 'a call after a refusal');
  end
end

function hz = tractus_speaker_info_f0(speaker)
  % The F0 at the start of the speaker's declination, from its speaker file.
  folder = '.';
  if ~strcmp(speaker, 'male')
    folder = fullfile('data', 'speakers', speaker);
  end
  info = jsondecode(fileread(fullfile(folder, 'data', 'speaker.json')));
  hz = info.voice.f0_start_hz;
end
