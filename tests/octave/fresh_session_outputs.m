function outputs = fresh_session_outputs(function_name, inputs, output_count, call_count)
%FRESH_SESSION_OUTPUTS The outputs of CALL_COUNT calls of FUNCTION_NAME with INPUTS,
%   made one after the other in a new Octave session: row c of the cell
%   array holds the OUTPUT_COUNT outputs of call c. The child process loads
%   the same MEX file from the same current folder, so its outputs are what
%   an untouched session gives. Without a child process (TRACTUS_OCTAVE
%   unset) the MEX file is cleared instead, which also starts a new instance.
  mex_folder = fileparts(which(function_name));
  octave = getenv('TRACTUS_OCTAVE');
  if isempty(octave)
    eval(['clear ' function_name]);
    outputs = fresh_session_calls(function_name, inputs, output_count, call_count);
    eval(['clear ' function_name]);
    return;
  end

  scratch = tempname();
  mkdir(scratch);
  cleanup = onCleanup(@() remove_folder(scratch));
  input_file = fullfile(scratch, 'inputs.mat');
  output_file = fullfile(scratch, 'outputs.mat');
  script = fullfile(scratch, 'child_session.m');
  save('-binary', input_file, 'inputs');
  handle = fopen(script, 'w');
  fprintf(handle, 'load(''%s'');\naddpath(''%s'');\naddpath(''%s'');\ncd(''%s'');\n', ...
          input_file, mex_folder, fileparts(mfilename('fullpath')), pwd());
  fprintf(handle, ['outputs = fresh_session_calls(''%s'', inputs, %d, %d);\n' ...
                   'save(''-binary'', ''%s'', ''outputs'');\n'], ...
          function_name, output_count, call_count, output_file);
  fclose(handle);
  [status, console] = system(sprintf('"%s" --no-gui --norc --no-history --quiet --no-window-system "%s"', ...
                                     octave, script));
  if status ~= 0
    error('fresh_session_outputs: the child session failed (%d): %s', status, console);
  end
  loaded = load(output_file);
  outputs = loaded.outputs;
end

function remove_folder(folder)
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
