function text = child_session_log(child)
%CHILD_SESSION_LOG What the child session has printed so far ('' before it starts).
  text = '';
  if exist(child.log, 'file')
    text = fileread(child.log);
  end
end
