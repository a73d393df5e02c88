function SIG = one_output(call)
%ONE_OUTPUT Runs CALL with one output and returns it.
  SIG = call();
end
