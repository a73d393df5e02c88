function zandrel_data_files_test()
%ZANDREL_DATA_FILES_TEST Where Zandrel finds its data files, and how it refuses bad ones.
%   Runs a private copy of the MEX file, so that no data folder lies beside
%   it unless the test puts one there.
  [tractcfg, phycons, p3cfg] = neutral_inputs();
  source_dir = pwd();
  build_mex = fileparts(which('Zandrel'));
  scratch = tempname();
  binaries = fullfile(scratch, 'bin');
  work = fullfile(scratch, 'work');
  mkdir(binaries);
  mkdir(work);
  cleanup = onCleanup(@() remove_scratch(scratch, source_dir));
  copyfile(fullfile(build_mex, 'Zandrel.mex'), binaries);
  rmpath(build_mex);
  addpath(binaries);

  [AreaF, TransF, Fmts] = three_outputs(@() Zandrel(tractcfg, phycons, p3cfg));

  % No data anywhere: the model file cannot be opened. The call is refused
  % after the trace of its inputs, and the session goes on.
  cd(work);
  console = refused_call(@() seven_outputs(@() Zandrel(tractcfg, phycons, p3cfg)), ...
                         'Zandrel: Impossible to open the input file.');
  assert(~isempty(strfind(console, 'nasal area[0.000000]')), 'trace before the refusal');
  assert(isempty(strfind(console, 'Finished calculations.')), 'no calculations after the refusal');

  % Data in the current folder is found there.
  copy_data(source_dir, work);
  [AreaF_here, TransF_here, Fmts_here] = three_outputs(@() Zandrel(tractcfg, phycons, p3cfg));
  expect_equal({AreaF_here, TransF_here, Fmts_here}, {AreaF, TransF, Fmts}, ...
               'outputs with the data in the current folder');

  % A model file that ends early, or holds a word where a number belongs.
  model = fullfile(work, 'data', 'specdata', 'trelm_spec.dat');
  lines = strsplit(fileread(model), "\n");
  broken_models = {
    strjoin(lines(1:12), "\n"), 'a model file that ends early';
    strjoin([lines(1:9), {'seven lines here'}, lines(11:end)], "\n"), 'a word for a number'};
  for i = 1:rows(broken_models)
    write_bytes(model, broken_models{i, 1});
    caught = [];
    evalc('try, [a, b, c, d, e, f, g] = Zandrel(tractcfg, phycons, p3cfg); catch caught, end');
    assert(~isempty(caught), 'no refusal for %s', broken_models{i, 2});
    assert(~isempty(strfind(caught.message, 'trelm_spec.dat')), ...
           'the message for %s does not name the file: %s', broken_models{i, 2}, caught.message);
  end
  write_bytes(model, strjoin(lines, "\n"));

  % The nasal tract file is optional while the nasal branch is off, and
  % required when it is on.
  delete(fullfile(work, 'data', 'area', 'Nt.are'));
  trace = evalc('[AreaF_no_nose, b, c, d, e, f, g] = Zandrel(tractcfg, phycons, p3cfg);');
  expect_equal(AreaF_no_nose, AreaF, 'AreaF without the nasal tract file');
  assert(~isempty(strfind(trace, sprintf('Finished Reading nasal tract file.\n'))), ...
         'the nasal file trace line is missing');
  caught = [];
  evalc('try, [a, b, c, d, e, f, g] = Zandrel([1 1 1 0], phycons, [0 0 0 0 0 0 0 0.2]); catch caught, end');
  assert(~isempty(caught) && ~isempty(strfind(caught.message, 'nasal')), ...
         'the nasal branch without nasal sections is not refused');

  % The radiation table is needed only by the table load.
  delete(fullfile(work, 'data', 'specdata', 'rad_imp.dat'));
  [AreaF_piston] = three_outputs(@() Zandrel(tractcfg, phycons, p3cfg));
  expect_equal(AreaF_piston, AreaF, 'AreaF without the radiation table');
  caught = [];
  evalc('try, [a, b, c, d, e, f, g] = Zandrel([2 1 0 0], phycons, p3cfg); catch caught, end');
  assert(~isempty(caught) && ~isempty(strfind(caught.message, 'rad_imp.dat')), ...
         'the table load without a table is not refused');

  % Without data in the current folder, the folder of the MEX file is tried.
  rmdir(fullfile(work, 'data'), 's');
  copy_data(source_dir, binaries);
  [AreaF_beside, TransF_beside, Fmts_beside] = three_outputs(@() Zandrel([2 1 1 0], phycons, [0 0 0 0 0 0 0 0.2]));
  assert(numel(Fmts_beside) >= 3, 'table load and nasal branch from the data beside the MEX file');
  [AreaF_beside, TransF_beside, Fmts_beside] = three_outputs(@() Zandrel(tractcfg, phycons, p3cfg));
  expect_equal({AreaF_beside, TransF_beside, Fmts_beside}, {AreaF, TransF, Fmts}, ...
               'outputs with the data beside the MEX file');

  % The readers' messages go to the process's standard output.
  octave = getenv('TRACTUS_OCTAVE');
  if ~isempty(octave)
    rmdir(fullfile(binaries, 'data'), 's');
    mkdir(fullfile(work, 'data', 'specdata'));
    copyfile(fullfile(source_dir, 'data', 'specdata', 'trelm_spec.dat'), fullfile(work, 'data', 'specdata'));
    command = sprintf(['"%s" --no-gui --norc --no-history --quiet --no-window-system --eval ' ...
        '"addpath(''%s''); cd(''%s''); [a,b,c,d,e,f,g] = Zandrel([1 1 0 0],[0.00114 35000 1600 1.5 300000],zeros(1,8));"'], ...
        octave, binaries, work);
    [status, output] = system(command);
    expect_equal(status, 0, 'exit status of the child session');
    expected_message = sprintf('Could not read file [%s]', fullfile('data', 'area', 'Nt.are'));
    assert(~isempty(strfind(output, expected_message)), 'missing "%s" in: %s', expected_message, output);
  end
end
