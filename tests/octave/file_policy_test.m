function file_policy_test()
%FILE_POLICY_TEST The files the friendly functions and the MEX files read
%   go through the file policy of every front end: a device, a FIFO, a
%   folder or a file far larger than its kind's cap in the place of a score
%   or a data file is refused at once with its path, in a child session
%   under a 2 GB address space and well within 2 s, where reading it would
%   block, run until the memory is gone or end the session; the next good
%   call is right.
  scratch = tempname();
  mkdir(scratch);
  cleanup = onCleanup(@() remove_scratch(scratch, pwd()));
  fifo = fullfile(scratch, 'score.fifo');
  [status, message] = mkfifo(fifo, 600);  % the mode's digits are octal
  assert(status == 0, 'mkfifo: %s', message);
  huge = fullfile(scratch, 'huge.json');
  assert(system(sprintf('truncate -s 3G "%s"', huge)) == 0);  % sparse: nothing is written
  % The current folder's presets come first, so a device there is refused,
  % not passed over for the presets beside the MEX files.
  mkdir(fullfile(scratch, 'data'));
  assert(system(sprintf('ln -s /dev/zero "%s"', fullfile(scratch, 'data', 'presets.json'))) == 0);
  presets = fullfile(scratch, 'data', 'presets.json');
  score = fullfile(pwd(), 'examples', 'scores', 'steady_vowel.json');
  device = ' is not a regular file but a device';
  cases = {
    'tractus_synthesise(''/dev/zero'')', ['/dev/zero' device];
    'tractus_synthesise(''/dev/urandom'')', ['/dev/urandom' device];
    sprintf('tractus_synthesise(''%s'')', fifo), [fifo ' is not a regular file but a FIFO'];
    sprintf('tractus_synthesise(''%s'')', scratch), [scratch ' is not a regular file but a folder'];
    sprintf('tractus_synthesise(''%s'')', huge), [huge ' is larger than 64 MB'];
    'tractus_preset(''AA'')', [presets device];
    'tractus_analyse(''AA'')', [presets device];
    % The speech reads the current folder's speaker file before its presets.
    'system(''truncate -s 3G data/speaker.json''); tractus_say(''AA'')', ...
        'data/speaker.json is larger than 16 MB'};
  lines = {};
  for i = 1:rows(cases)
    lines(end + 1:end + 6, 1) = {
      'started = tic();'
      'try'
      sprintf('  %s;', cases{i, 1})
      '  report(''accepted'');'
      'catch caught'
      '  report(sprintf(''%.3f %s'', toc(started), caught.message));'};
    lines{end + 1, 1} = 'end';
  end
  lines(end + 1:end + 4, 1) = {
    'delete(''data/presets.json'');'
    'delete(''data/speaker.json'');'
    sprintf('[signal, rate] = tractus_synthesise(''%s'');', score)
    'report(sprintf(''good call %d %d'', numel(signal), rate));'};
  child = start_child_session(scratch, 'limited', lines, '-v 2097152');
  wait_for_child_line(child, 'good call 5001 10000', 1, 120);
  expect_child_exit(child, 0, 10);
  reports = strsplit(strtrim(child_session_log(child)), "\n");
  reports = reports(~cellfun(@isempty, regexp(reports, '^([0-9.]+ |accepted)')));
  assert(numel(reports) == rows(cases), 'a report per case:\n%s', child_session_log(child));
  for i = 1:rows(cases)
    [seconds, message] = strtok(reports{i});
    assert(~isempty(strfind(message, cases{i, 2})), '%s: "%s", expected "%s"', cases{i, 1}, ...
           strtrim(message), cases{i, 2});
    assert(str2double(seconds) < 2, '%s took %s s', cases{i, 1}, seconds);
  end
end
