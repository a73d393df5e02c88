function tractus_fit_interrupt_test()
%TRACTUS_FIT_INTERRUPT_TEST A fit of 1000 starts (seconds of search) in a
%   child Octave session stops within a second of a Ctrl-C (SIGINT) with the
%   error tractus:fitFailed "interrupted", which try/catch catches; a second
%   Ctrl-C works the same way, and the fit after both gives what the fit
%   before them gave: the session goes on as if they had not been.
  scratch = tempname();
  mkdir(scratch);
  cleanup = onCleanup(@() remove_scratch(scratch, pwd()));
  outputs_file = fullfile(scratch, 'outputs.mat');
  child = start_child_session(scratch, 'interrupt', {
    'before = tractus_fit([700 1200 2600]);'
    'for attempt = 1:2'
    '  report(''calling'');'
    '  try'
    '    tractus_fit([700 1200 2600], ''starts'', 1000);'
    '    report(''completed'');'
    '  catch caught'
    '    report([''caught '' caught.identifier '' '' caught.message]);'
    '  end'
    'end'
    'after = tractus_fit([700 1200 2600]);'
    sprintf('save(''-binary'', ''%s'', ''before'', ''after'');', outputs_file)
    'report(''done'');'});
  for attempt = 1:2
    wait_for_child_line(child, 'calling', attempt, 60);
    pause(0.5);
    kill(child.pid, SIG().INT);
    wait_for_child_line(child, ...
                        'caught tractus:fitFailed tractus_fit: tractus_fit_formants: interrupted', ...
                        attempt, 1);
  end
  wait_for_child_line(child, 'done', 1, 60);
  expect_child_exit(child, 0, 10);
  console = child_session_log(child);
  assert(isempty(strfind(console, 'completed')), 'the long fit completed:\n%s', console);
  fits = load(outputs_file);
  expect_equal(fits.after, fits.before, 'the fit after the interrupts');
end
