function child = start_child_session(scratch, name, lines, limit)
%START_CHILD_SESSION Starts a child Octave session in SCRATCH that runs LINES.
%   CHILD = START_CHILD_SESSION(SCRATCH, NAME, LINES) writes LINES into
%   SCRATCH/NAME_session.m, with the MEX folder on its path and
%   `report(text)`, which prints a line at once, and starts it; CHILD holds
%   its process id and log file (see WAIT_FOR_CHILD_LINE, EXPECT_CHILD_EXIT).
%   START_CHILD_SESSION(..., LIMIT) runs it under `ulimit LIMIT`, such as
%   '-v 2097152' for a 2 GB address space. The child is killed if it still
%   runs when the returned value goes out of scope.
  if nargin < 4
    limit = '';
  end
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
  prefix = '';
  if ~isempty(limit)
    prefix = sprintf('ulimit %s && ', limit);
  end
  % exec: the process id is the child session's, not a shell's.
  child.pid = system(sprintf(['cd "%s" && %sexec "%s" --no-gui --norc --no-history --quiet ' ...
                              '--no-window-system "%s" > "%s" 2>&1'], ...
                             scratch, prefix, octave, script, child.log), false, 'async');
  child.reaper = onCleanup(@() kill_if_running(child.pid));
end

function write_lines(file, lines)
  handle = fopen(file, 'w');
  fprintf(handle, '%s\n', lines{:});
  fclose(handle);
end

% waitpid answers 0 only for a child of this session that still runs, so no
% other process is ever signalled.
function kill_if_running(pid)
  if waitpid(pid, WNOHANG()) == 0
    kill(pid, SIG().KILL);
    waitpid(pid);
  end
end
