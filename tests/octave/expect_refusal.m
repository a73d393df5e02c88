function expect_refusal(call, identifier, message_start, what)
%EXPECT_REFUSAL Runs CALL, which must fail with IDENTIFIER and a message that
%begins with MESSAGE_START; WHAT names the case in the error otherwise.
  caught = [];
  try
    call();
  catch caught
  end
  assert(~isempty(caught), '%s was not refused', what);
  expect_equal(caught.identifier, identifier, ['the identifier of ' what]);
  assert(strncmp(caught.message, message_start, numel(message_start)), ...
         '%s: message "%s", expected "%s..."', what, caught.message, message_start);
end
