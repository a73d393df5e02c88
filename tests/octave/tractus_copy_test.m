function tractus_copy_test()
%TRACTUS_COPY_TEST The copy of a recording: its sound at the recording's rate, the score that
%tractus_synthesise sounds as the copy, the frame table and what was found, the copy the
%command line makes, the options by name, and the refusals with their identifiers.
  x = tractus_say('HH AW1 AA1 R Y UW1', 'rate', 16000);
  [sig, rate, score, frames, info] = tractus_copy(x, 16000);
  assert(iscolumn(sig) && isa(sig, 'double'), 'the copy is not a double column');
  expect_equal(rate, 16000, 'the copy''s rate');
  expect_equal(max(abs(sig)), double(single(0.9)), 'the peak of the copy');
  % The score sounds as the copy, scaled alike.
  raw = tractus_synthesise(score, 'rate', rate);
  assert(max(abs(sig - raw * (0.9 / max(abs(raw))))) < 1e-6, 'the score does not sound as the copy');
  expect_equal(score.TAg0(end, 1), 1000 * info.duration, 'the score lasts as long as the recording');
  expect_equal(fieldnames(frames)', {'time_s', 'label', 'f0_hz', 'intensity_db', ...
      'noise_centroid_hz', 'F1_hz', 'F2_hz', 'F3_hz', 'F4_hz', 'copy_F1_hz', 'copy_F2_hz', ...
      'copy_F3_hz', 'jaw', 'tongue_body', 'tongue_shape', 'tongue_tip', 'lip_height', ...
      'lip_protrusion', 'larynx_height', 'constriction_cm', 'TAg0_cm2', 'TAgP_cm2'}, 'frame fields');
  expect_equal(numel(frames.time_s), floor(rows(x) / 160), 'a frame every 10 ms');
  assert(iscellstr(frames.label) && all(ismember(frames.label, {'voiced', 'unvoiced', 'silence'})), ...
         'the labels');
  voiced = strcmp(frames.label, 'voiced');
  assert(sum(voiced) > 20 && all(isnan(frames.f0_hz(~voiced))), 'F0 of the voiced frames only');
  expect_equal(info.speaker, 'male', 'the speaker found');
  assert(info.size > 0.9 && info.size <= 1 && iscell(info.warnings), 'the size found');
  % The same recording and options give the same copy; a speaker named is used as it is.
  expect_equal(tractus_copy(x, 16000), sig, 'a second copy');
  [~, ~, ~, ~, named] = tractus_copy(single(x), 16000, 'Speaker', 'FEMALE', 'sections', 20, 'threads', 1);
  assert(strcmp(named.speaker, 'female') && named.size < 1 && named.size == named.model_size, ...
         'a named speaker is %s of size %g', named.speaker, named.size);

  % The command line copies the same recording to the same sound.
  tool = getenv('TRACTUS_TOOL');
  if isempty(tool)
    printf('TRACTUS_TOOL is not set: the comparison with the command line is left out\n');
  else
    folder = tempname();
    mkdir(folder);
    cleanup = onCleanup(@() remove_scratch(folder, pwd()));
    recording = fullfile(folder, 'said.wav');
    copied = fullfile(folder, 'copy.wav');
    [status, output] = system(sprintf('"%s" say "AY1 W UH1 D" --rate 16000 --format float -o "%s"', ...
                                      tool, recording));
    assert(status == 0, 'say: %s', output);
    [status, output] = system(sprintf('"%s" copy "%s" --format float -o "%s"', tool, recording, copied));
    assert(status == 0, 'copy: %s', output);
    [said, fs] = audioread(recording);
    expect_equal(tractus_copy(said, fs), audioread(copied), 'the copy of the command line');
  end

  % Refusals, each followed by a good call: the identifier and the message.
  warning('off', 'tractus:copyWarning');
  usage = 'tractus_copy: usage: [SIG, RATE, SCORE, FRAMES, INFO] = tractus_copy(X, FS, NAME, VALUE, ...) with the names speaker, sections, threads';
  refusals = {
    {x}, 'tractus:badArgument', usage;
    {x, 16000, 'speaker'}, 'tractus:badArgument', usage;
    {[x x], 16000}, 'tractus:badArgument', 'tractus_copy: X must be a real vector of samples';
    {'AA', 16000}, 'tractus:badArgument', 'tractus_copy: X must be a real vector of samples';
    {x, 16000.5}, 'tractus:badArgument', 'tractus_copy: FS must be the rate of the samples';
    {x, 16000, 'speaker', 'giant'}, 'tractus:badArgument', 'tractus_copy: the value of ''speaker'' must be text, one of auto, male, female, child';
    {x, 16000, 'sections', 0}, 'tractus:badArgument', 'tractus_copy: the value of ''sections'' must be a whole number from 1 to 40';
    {x, 16000, 'colour', 1}, 'tractus:badArgument', 'tractus_copy: unknown option ''colour''; options: speaker, sections, threads';
    {x, 4000}, 'tractus:copyRefused', 'tractus_copy: the recording''s rate must be within 8000..96000 Hz, it is 4000 Hz';
    {x(1:400), 16000}, 'tractus:copyRefused', 'tractus_copy: the recording must last at least 0.05 s';
    {zeros(16000, 1), 16000}, 'tractus:copyRefused', 'tractus_copy: the recording holds only silence';
    {[x; NaN], 16000}, 'tractus:copyRefused', 'tractus_copy: sample';
  };
  for i = 1:rows(refusals)
    given = refusals{i, 1};
    expect_refusal(@() tractus_copy(given{:}), refusals{i, 2}, refusals{i, 3}, sprintf('case %d', i));
    expect_equal(tractus_copy(x, 16000), sig, 'a copy after a refusal');
  end
  warning('on', 'tractus:copyWarning');
  % A clipped recording is copied, with a warning of its own identifier.
  lastwarn('');
  [~, ~, ~, ~, loud] = tractus_copy(min(max(3 * x, -1), 1), 16000);
  [~, identifier] = lastwarn();
  expect_equal(identifier, 'tractus:copyWarning', 'the identifier of a copy''s warning');
  assert(any(~cellfun(@isempty, strfind(loud.warnings, 'the recording is clipped'))), ...
         'no warning of the clipping among: %s', strjoin(loud.warnings', ' | '));
end

