function code = expect_child_exit(child, expected, seconds)
%EXPECT_CHILD_EXIT Waits up to SECONDS for CHILD to end; returns its exit code.
%   The code must be EXPECTED unless EXPECTED is empty; -1 for a child that
%   a signal ended.
  start = tic();
  while true
    [pid, status] = waitpid(child.pid, WNOHANG());
    if pid == child.pid
      break;
    end
    if toc(start) > seconds
      error('the child session did not end within %g s:\n%s', seconds, child_session_log(child));
    end
    pause(0.02);
  end
  code = -1;
  if WIFEXITED(status)
    code = WEXITSTATUS(status);
  end
  if ~isempty(expected) && code ~= expected
    error('the child session ended with %d, expected %d:\n%s', code, expected, ...
          child_session_log(child));
  end
end
