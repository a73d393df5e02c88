function tollvex_interrupt_test()
%TOLLVEX_INTERRUPT_TEST A tollvex call of most of an hour (the longest one
%   call makes) in a child Octave session
%   stops soon after a signal:
%   - SIGINT (Ctrl-C) ends it with the error "tollvex: interrupted", which
%     try/catch catches; the session goes on, a second Ctrl-C works the same
%     way, and the good call after both equals a new session's second call,
%     since an interrupted call leaves the noise where the call before it
%     left it (its noise offset too, although the call set another one);
%   - SIGTERM ends the session, after Octave has saved its workspace.
  good = vowel_tracks(200);
  good{5} = [0 200; 1 1; -1 -1];  % keeps the noise offset in force
  fresh = fresh_session_outputs('tollvex', good, 1, 2);

  long_call = vowel_tracks(3500 * 1000);
  long_call{5}(3, :) = [4 -1];  % moves the noise source for the rest of the call

  scratch = tempname();
  mkdir(scratch);
  cleanup = onCleanup(@() remove_scratch(scratch, pwd()));
  inputs_file = fullfile(scratch, 'inputs.mat');
  save('-binary', inputs_file, 'good', 'long_call');

  % Two interrupted calls between good calls.
  outputs_file = fullfile(scratch, 'outputs.mat');
  child = start_child_session(scratch, 'interrupt', {
    sprintf('load(''%s'');', inputs_file)
    'first = tollvex(good{:});'
    'for attempt = 1:2'
    '  report(''calling'');'
    '  try'
    '    signal = tollvex(long_call{:});'
    '    report(''completed'');'
    '  catch caught'
    '    report([''caught '' caught.message]);'
    '  end'
    'end'
    'pause(0.2);'
    'after = tollvex(good{:});'
    sprintf('save(''-binary'', ''%s'', ''first'', ''after'');', outputs_file)
    'report(''done'');'});
  for attempt = 1:2
    wait_for_child_line(child, 'calling', attempt, 60);
    pause(1);
    kill(child.pid, SIG().INT);
    wait_for_child_line(child, 'caught tollvex: interrupted', attempt, 5);
  end
  wait_for_child_line(child, 'done', 1, 60);
  expect_child_exit(child, 0, 10);
  console = fileread(child.log);
  assert(isempty(strfind(console, 'completed')), 'the long call completed:\n%s', console);

  % SIGTERM: Octave saves the workspace and exits.
  workspace_file = fullfile(scratch, 'saved-workspace');
  child = start_child_session(scratch, 'terminate', {
    sprintf('load(''%s'');', inputs_file)
    'unsaved_work = magic(4);'
    'sigterm_dumps_octave_core(true);'
    sprintf('octave_core_file_name(''%s'');', workspace_file)
    'octave_core_file_options(''-binary'');'
    'report(''calling'');'
    'signal = tollvex(long_call{:});'
    'report(''completed'');'});
  wait_for_child_line(child, 'calling', 1, 60);
  pause(1);
  kill(child.pid, SIG().TERM);
  status = expect_child_exit(child, [], 5);
  assert(status ~= 0, 'the session ended by SIGTERM reported success');
  console = fileread(child.log);
  assert(isempty(strfind(console, 'completed')), 'the call went on after SIGTERM:\n%s', console);
  saved = load(workspace_file);
  expect_equal(saved.unsaved_work, magic(4), 'the workspace saved on SIGTERM');

  signals = load(outputs_file);
  expect_same_signal(signals.first, fresh{1}, 'the good call before the interrupts');
  expect_same_signal(signals.after, fresh{2}, 'the good call after the interrupts');
end

function expect_same_signal(actual, expected, what)
  expect_equal(size(actual), size(expected), ['the size of ' what]);
  differ = find(actual ~= expected, 1);
  if ~isempty(differ)
    error('%s differs from a new session''s from sample %d on (%.9g, expected %.9g)', what, ...
          differ, actual(differ), expected(differ));
  end
end
