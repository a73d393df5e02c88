function speaker_option_test()
%SPEAKER_OPTION_TEST The 'speaker' option of tractus_preset, tractus_analyse, tractus_fit and
%tractus_say: each speaker's presets and model as the speaker's data folder and the command line give
%them, the fit judged at the speaker's size, the speech in the speaker's voice, unknown speakers
%refused with the list, the current folder kept.
  start = pwd();
  male = tractus_preset('AA');
  expect_equal(tractus_preset('AA', 'Speaker', 'male'), male, 'the male preset by name');
  expect_equal(tractus_analyse('AA', 'speaker', 'male').formants, tractus_analyse('AA').formants, ...
               'the male analysis by name');
  male_sig = tractus_say('AA IY');
  [~, male_neutral] = tractus_say('neutral');
  expect_equal(tractus_say('AA IY', 'speaker', 'male'), male_sig, 'the male speech by name');

  cli = getenv('TRACTUS_TOOL');
  speakers = {'female', 'child'};
  for i = 1:numel(speakers)
    s = speakers{i};
    p3cfg = tractus_preset('AA', 'speaker', s);
    assert(~isequal(p3cfg, male), 'the %s AA preset is the male''s', s);
    expect_equal(tractus_preset('speaker', s), tractus_preset(), sprintf('%s preset names', s));
    r = tractus_analyse(p3cfg, 'speaker', s);
    expect_equal(pwd(), start, sprintf('the current folder after the %s analysis', s));
    expect_equal(tractus_analyse('AA', 'speaker', s).formants, r.formants, ...
                 sprintf('the %s preset by name', s));

    % The same through the speaker's folder made current by hand.
    cd(fullfile('data', 'speakers', s));
    restore = onCleanup(@() cd(start));
    [tractcfg, phycons] = neutral_inputs();
    evalc('[~, ~, Fmts] = three_outputs(@() Zandrel(tractcfg, phycons, p3cfg));');
    clear restore;
    expect_equal(r.formants, Fmts, sprintf('the %s formants of Zandrel in its folder', s));
    assert(abs(r.formants(1) - tractus_analyse(p3cfg).formants(1)) > 50, ...
           'the %s AA analysed with the male model gives the same F1', s);

    % The speaker's speech: its neutral tract's length, F0 declination and
    % glottal areas; the score sounds the same through tractus_synthesise.
    model = jsondecode(fileread(fullfile('data', 'speakers', s, 'data', 'speaker.json')));
    [~, neutral] = tractus_say('neutral', 'speaker', s);
    assert(abs(neutral.dx / male_neutral.dx - model.size) < 0.005, ...
           'the %s neutral tract is %.3f of the male''s', s, neutral.dx / male_neutral.dx);
    [sig, score] = tractus_say('AA IY', 'speaker', s, 'raw', true);
    expect_equal(score.TF0(1, 2), model.voice.f0_start_hz, sprintf('the %s F0 at the start', s));
    assert(abs(max(score.TAgP(:, 2)) - model.voice.pulse_area_cm2) < 1e-3, ...
           'the %s glottal pulses peak at %.4f cm^2', s, max(score.TAgP(:, 2)));
    expect_equal(tractus_say('AA IY', 'speaker', s, 'raw', true), sig, sprintf('the %s speech again', s));

    if ~isempty(cli)
      scratch = [tempname() '.json'];
      remove_score = onCleanup(@() delete(scratch));
      [status, output] = system(sprintf('"%s" say "AA IY" --speaker %s --score-out "%s"', cli, s, scratch));
      assert(status == 0, 'tractus say --speaker %s: %s', s, output);
      clear tollvex
      expect_equal(tractus_synthesise(scratch, 'rate', 22050), sig, ...
                   sprintf('the %s score of the command line', s));
      clear remove_score;
      [status, output] = system(sprintf('"%s" analyse --preset AA --speaker %s --json', cli, s));
      assert(status == 0, 'tractus analyse --speaker %s: %s', s, output);
      reply = jsondecode(output);
      expect_equal(reply.p3cfg(:)', p3cfg, sprintf('the %s preset of the command line', s));
      expect_equal(r.formants(:), reply.formants.frequencies_hz(:), ...
                   sprintf('the %s formants of the command line', s));
    end
  end

  % A child's /i/ is out of the male model's reach; the child's reaches it
  % with a tract plausible at the child's size, short of the male's 15 cm.
  child_iy = [452 3081 3702];
  fit = tractus_fit(child_iy, 'speaker', 'child');
  assert(all(abs(fit.relative_error) < 0.05) && fit.plausible && isempty(fit.warnings), ...
         'the child fit of /i/ reaches %s', mat2str(fit.reached));
  again = tractus_analyse(fit.p3cfg, 'speaker', 'child');
  assert(all(abs(again.formants(1:3)' - fit.reached) < 1e-9), 'the child fit reached other formants');
  assert(sum(again.lengths) < 15, 'the child tract is %.1f cm long', sum(again.lengths));
  evalc('male_fit = tractus_fit(child_iy);');
  assert(~isempty(male_fit.warnings), 'the male model reaches a child''s /i/');

  % Refusals name the speakers; the next good call is right and the
  % current folder is kept.
  listed = 'unknown speaker ''robot''; known speakers: male, female, child';
  refusals = {@() tractus_preset('AA', 'speaker', 'robot'), ['tractus_preset: ' listed];
              @() tractus_preset('speaker', 'robot'), ['tractus_preset: ' listed];
              @() tractus_analyse('AA', 'speaker', 'robot'), ['tractus_analyse: ' listed];
              @() tractus_fit(child_iy, 'speaker', 'robot'), ['tractus_fit: ' listed];
              @() tractus_analyse('AA', 'speaker', 'Female'), ...
              'tractus_analyse: unknown speaker ''Female''; known speakers: male, female, child';
              @() tractus_say('AA', 'speaker', 'robot'), ['tractus_say: ' listed];
              @() tractus_say('AA', 'speaker', 3), ...
              'tractus_say: the value of ''speaker'' must be text, one of male, female, child'};
  child_aa = tractus_preset('AA', 'speaker', 'child');
  for i = 1:size(refusals, 1)
    refused_with_id(refusals{i, 1}, 'tractus:badArgument', refusals{i, 2});
    expect_equal(tractus_preset('AA', 'speaker', 'child'), child_aa, 'the child preset after a refusal');
    expect_equal(tractus_say('AA IY'), male_sig, 'the male speech after a refusal');
    expect_equal(pwd(), start, 'the current folder after a refusal');
  end
  bad_values = {@() tractus_preset('AA', 'speaker', 3), @() tractus_preset('AA', 'talker', 'child'), ...
                @() tractus_analyse('AA', 'speaker', {'child'})};
  for i = 1:numel(bad_values)
    refused_with_id(bad_values{i}, 'tractus:badArgument', '');
  end

  % A speaker folder whose speaker file is broken fails the fit, and the
  % session is back in its folder for the next call.
  cleanup = enter_data_snapshot();
  scratch = pwd();
  write_bytes(fullfile('data', 'speakers', 'child', 'data', 'speaker.json'), uint8('{"name": 1}'));
  caught = [];
  try
    tractus_fit(child_iy, 'speaker', 'child');
  catch caught
  end
  assert(~isempty(caught) && strcmp(caught.identifier, 'tractus:fitFailed') ...
         && ~isempty(strfind(caught.message, 'speaker.json')), 'the broken speaker file is not refused');
  expect_equal(pwd(), scratch, 'the current folder after a failed fit');
  evalc('female_fit = tractus_fit(child_iy, ''speaker'', ''female'');');
  expect_equal(female_fit.targets, child_iy, 'a fit after the failure');
  clear cleanup;
end

function refused_with_id(call, identifier, message)
  caught = [];
  try
    call();
  catch caught
  end
  assert(~isempty(caught), 'a call is not refused (expected "%s")', message);
  expect_equal(caught.identifier, identifier, sprintf('the identifier of "%s"', caught.message));
  if ~isempty(message)
    expect_equal(caught.message, message, 'the message of a refusal');
  end
end
