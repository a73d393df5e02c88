function input_policy_test()
%INPUT_POLICY_TEST The Octave column of the shared refusal table: every bad input of
%tests/input_policy_refusals.json that the command line and Python refuse is refused by the
%Octave friendly functions with tractus:badArgument and the same words, and the next good call
%is right.
  table = jsondecode(fileread(fullfile('tests', 'input_policy_refusals.json')));
  aa = tractus_preset('AA');
  reference = tractus_analyse(aa);
  tube = tractus_analyse_tube(reference.areas, reference.lengths);
  sent = 0;
  for i = 1:numel(table.cases)
    entry = table.cases(i);
    if isempty(entry.octave)
      continue;
    end
    caught = [];
    try
      eval([entry.octave ';']);
    catch caught
    end
    assert(~isempty(caught), '%s: %s was not refused', entry.name, entry.octave);
    caller = regexp(entry.octave, '^\w+', 'match', 'once');
    expect_equal(caught.identifier, 'tractus:badArgument', [entry.name ': identifier']);
    assert(strncmp(caught.message, [caller ': '], numel(caller) + 2) ...
           && ~isempty(strfind(caught.message, entry.message)), ...
           '%s: message "%s", expected "%s: ...%s"', entry.name, caught.message, caller, ...
           entry.message);
    expect_equal(tractus_analyse(aa).levels, reference.levels, [entry.name ': the next analysis']);
    expect_equal(tractus_analyse_tube(reference.areas, reference.lengths), tube, ...
                 [entry.name ': the next tube analysis']);
    sent = sent + 1;
  end
  assert(sent > 0, 'the table sent no case through Octave');
end
