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
  child = start_child(scratch, 'interrupt', {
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
    wait_for_line(child, 'calling', attempt, 60);
    pause(1);
    kill(child.pid, SIG().INT);
    wait_for_line(child, 'caught tollvex: interrupted', attempt, 5);
  end
  wait_for_line(child, 'done', 1, 60);
  expect_exit(child, 0, 10);
  console = fileread(child.log);
  assert(isempty(strfind(console, 'completed')), 'the long call completed:\n%s', console);

  % SIGTERM: Octave saves the workspace and exits.
  workspace_file = fullfile(scratch, 'saved-workspace');
  child = start_child(scratch, 'terminate', {
    sprintf('load(''%s'');', inputs_file)
    'unsaved_work = magic(4);'
    'sigterm_dumps_octave_core(true);'
    sprintf('octave_core_file_name(''%s'');', workspace_file)
    'octave_core_file_options(''-binary'');'
    'report(''calling'');'
    'signal = tollvex(long_call{:});'
    'report(''completed'');'});
  wait_for_line(child, 'calling', 1, 60);
  pause(1);
  kill(child.pid, SIG().TERM);
  status = expect_exit(child, [], 5);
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

% Starts a child Octave session in SCRATCH that runs LINES, with the MEX
% folder on its path and `report(text)`, which prints a line at once;
% returns its process id and log file. The child is killed if it still runs
% when the returned value goes out of scope.
function child = start_child(scratch, name, lines)
  write_lines(fullfile(scratch, 'report.m'), {
    'function report(text)'
    '  printf(''%s\n'', text);'
    '  fflush(stdout);'
    'end'});
  script = fullfile(scratch, [name '_session.m']);
  write_lines(script, [{sprintf('addpath(''%s'');', fileparts(which('tollvex')))}; lines]);
  octave = getenv('TRACTUS_OCTAVE');
  if isempty(octave)
    octave = 'octave-cli';
  end
  child.log = fullfile(scratch, [name '.log']);
  % exec: the process id is the child session's, not a shell's.
  child.pid = system(sprintf(['cd "%s" && exec "%s" --no-gui --norc --no-history --quiet ' ...
                              '--no-window-system "%s" > "%s" 2>&1'], ...
                             scratch, octave, script, child.log), false, 'async');
  child.reaper = onCleanup(@() kill_if_running(child.pid));
end

function wait_for_line(child, text, count, seconds)
  start = tic();
  while true
    console = fileread_or_empty(child.log);
    if numel(strfind(console, [text "\n"])) >= count
      return;
    end
    [pid, status] = waitpid(child.pid, WNOHANG());
    if pid == child.pid
      error('the child session ended (status %d) before "%s" #%d:\n%s', status, text, count, console);
    end
    if toc(start) > seconds
      error('no "%s" #%d from the child session within %g s:\n%s', text, count, seconds, console);
    end
    pause(0.02);
  end
end

% Waits for the child to end; checks its exit code when EXPECTED is given.
function code = expect_exit(child, expected, seconds)
  start = tic();
  while true
    [pid, status] = waitpid(child.pid, WNOHANG());
    if pid == child.pid
      break;
    end
    if toc(start) > seconds
      error('the child session did not end within %g s:\n%s', seconds, ...
            fileread_or_empty(child.log));
    end
    pause(0.02);
  end
  code = -1;
  if WIFEXITED(status)
    code = WEXITSTATUS(status);
  end
  if ~isempty(expected) && code ~= expected
    error('the child session ended with %d, expected %d:\n%s', code, expected, ...
          fileread_or_empty(child.log));
  end
end

function write_lines(file, lines)
  handle = fopen(file, 'w');
  fprintf(handle, '%s\n', lines{:});
  fclose(handle);
end

function text = fileread_or_empty(file)
  text = '';
  if exist(file, 'file')
    text = fileread(file);
  end
end

% waitpid answers 0 only for a child of this session that still runs, so no
% other process is ever signalled.
function kill_if_running(pid)
  if waitpid(pid, WNOHANG()) == 0
    kill(pid, SIG().KILL);
    waitpid(pid);
  end
end
