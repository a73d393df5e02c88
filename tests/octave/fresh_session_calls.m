function outputs = fresh_session_calls(function_name, inputs, output_count, call_count)
%FRESH_SESSION_CALLS Calls FUNCTION_NAME with INPUTS CALL_COUNT times, one
%   after the other, without console text; row c holds the OUTPUT_COUNT
%   outputs of call c.
  outputs = cell(call_count, output_count);
  for c = 1:call_count
    row = cell(1, output_count);
    evalc('[row{:}] = feval(function_name, inputs{:});');
    outputs(c, :) = row;
  end
end
