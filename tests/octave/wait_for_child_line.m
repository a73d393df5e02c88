function wait_for_child_line(child, text, count, seconds)
%WAIT_FOR_CHILD_LINE Waits until the log of CHILD holds the line TEXT COUNT times.
%   Fails when the child session ends first or SECONDS pass.
  start = tic();
  while true
    console = child_session_log(child);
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
