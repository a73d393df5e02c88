function console = refused_call(call, expected_message)
%REFUSED_CALL Runs CALL, which must fail with EXPECTED_MESSAGE; returns the console text.
  caught = [];
  console = evalc('try, call(); catch caught_error, caught = caught_error; end');
  if isempty(caught)
    error('refused_call: the call was not refused (expected "%s")', expected_message);
  end
  if ~strcmp(caught.message, expected_message)
    error('refused_call: message "%s", expected "%s"', caught.message, expected_message);
  end
end
