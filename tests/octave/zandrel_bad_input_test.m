function zandrel_bad_input_test()
%ZANDREL_BAD_INPUT_TEST Zandrel under bad inputs and broken data files: each
%   call is refused with a clear message or gives its defined result, and
%   the next good call gives exactly what a new session gives.
  snapshot = enter_data_snapshot();

  [tractcfg, phycons, p3cfg] = neutral_inputs();
  good = {tractcfg, phycons, p3cfg};
  reference = fresh_session_outputs('Zandrel', good, 7, 1);
  refusal = 'Zandrel: Zandrel argument checking failed.';
  check_next_good_call(reference, 'the first call');

  % Wrong counts of inputs or outputs: the usage lines with both counts.
  usage = @(nlhs, nrhs) sprintf(['Incorrect calling syntax:\n' ...
      ' [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)\n' ...
      'nlhs is %d, nrhs is %d.\n'], nlhs, nrhs);
  counts = [1 3; 2 3; 5 3; 6 3; 8 3; 7 0; 7 1; 7 2; 7 5; 7 6];
  for i = 1:rows(counts)
    [nlhs, nrhs] = deal(counts(i, 1), counts(i, 2));
    inputs = [good, {1, 2, 3}];
    inputs = inputs(1:nrhs);
    console = refused_call(@() call_with_outputs(nlhs, inputs), refusal);
    expect_equal(console, usage(nlhs, nrhs), sprintf('usage for %d outputs, %d inputs', nlhs, nrhs));
    check_next_good_call(reference, sprintf('%d outputs and %d inputs', nlhs, nrhs));
  end

  % Every input in every class other than a real full double, with the
  % element count it needs, is refused rather than read as doubles.
  classes = {
    @single, 'single'; @int8, 'int8'; @uint8, 'uint8'; @int16, 'int16'; @uint16, 'uint16';
    @int32, 'int32'; @uint32, 'uint32'; @int64, 'int64'; @uint64, 'uint64';
    @logical, 'logical'; @(x) complex(x, 0), 'complex with zero imaginary part';
    @(x) complex(single(x), 1), 'complex single'; @(x) sparse(x + 1), 'sparse';
    @(x) sparse(x ~= 0), 'sparse logical'; @(x) char(mod(round(x), 26) + 65), 'char'; @num2cell, 'cell';
    @(x) struct('v', num2cell(x)), 'struct array'};
  for input = 1:3
    for c = 1:rows(classes)
      call_inputs = good;
      call_inputs{input} = classes{c, 1}(good{input});
      what = sprintf('%s input %d', classes{c, 2}, input);
      console = refused_call(@() call_with_outputs(7, call_inputs), refusal);
      expect_equal(console, '', ['console text for ' what]);
      check_next_good_call(reference, what);
    end
  end

  % Wrong element counts, empty matrices among them.
  shapes = {
    1, [], 'empty tractcfg'; 2, [], 'empty phycons'; 1, zeros(4, 0), 'tractcfg 4 x 0';
    2, zeros(0, 5), 'phycons 0 x 5'; 3, zeros(1, 0, 8), 'p3cfg 1 x 0 x 8';
    1, [tractcfg 0], 'tractcfg with 5 elements'; 2, [phycons 1], 'phycons with 6 elements';
    3, [p3cfg 0], 'p3cfg with 9 elements'; 2, eye(5), 'phycons 5 x 5';
    3, 1:0, 'an empty range for p3cfg'; 1, 1:5, 'a range of 5 elements for tractcfg'};
  for i = 1:rows(shapes)
    call_inputs = good;
    call_inputs{shapes{i, 1}} = shapes{i, 2};
    console = refused_call(@() call_with_outputs(7, call_inputs), refusal);
    expect_equal(console, '', ['console text for ' shapes{i, 3}]);
    check_next_good_call(reference, shapes{i, 3});
  end

  % Any shape holding the right element count is read in column-major
  % order, and Octave's lazy storage (a range) is read as its values.
  reshaped = {
    {tractcfg', phycons, p3cfg}, good, 'a column tractcfg';
    {reshape(tractcfg, 1, 1, 4), reshape(phycons, 5, 1, 1), reshape(p3cfg, 2, 2, 2)}, good, ...
        'N-d arrays';
    {tractcfg, phycons, (0:7) / 8}, {tractcfg, phycons, full((0:7) / 8)}, 'a range p3cfg'};
  for i = 1:rows(reshaped)
    expect_equal(analyse(reshaped{i, 1}), analyse(reshaped{i, 2}), ['outputs for ' reshaped{i, 3}]);
  end

  % Values are not tested: NaN, infinities, huge and negative values in every
  % element are accepted and give outputs of the documented shapes. A switch
  % that has no integer, or one that is not 0, 1 or 2, acts as its stored
  % word, which the trace shows.
  switch_words = {
    [NaN Inf -Inf 1e30 -1e30 -1 3], [0 0 0 0 0 0 0], 'Rad_boundary[%d]';
    [NaN Inf -Inf 1e30 -1e30 -1 2], [0 0 0 0 0 0 0], 'wall[%d]';
    [NaN Inf -Inf 1e30 -1e30 -1 2], [0 0 0 0 0 0 0], 'nasal_tract[%d]';
    [NaN Inf -Inf 1e30 -1e30 -1 0.5], [1 1 1 1 1 1 0], 'glt_boundary[%d]'};
  for element = 1:4
    [values, words, label] = switch_words{element, :};
    for v = 1:numel(values)
      call_inputs = good;
      call_inputs{1}(element) = values(v);
      word_inputs = good;
      word_inputs{1}(element) = words(v);
      what = sprintf('tractcfg(%d) = %g', element, values(v));
      [outputs, trace] = analyse(call_inputs);
      assert(~isempty(strfind(trace, sprintf([label '\n'], words(v)))), ...
             'switch line for %s: %s', what, trace);
      expect_equal(outputs, analyse(word_inputs), ['outputs for ' what]);
      check_next_good_call(reference, what);
    end
  end
  odd_values = [NaN Inf -Inf 1e30 -1e30 -1 0 1e-30];
  for input = 2:3
    for element = 1:numel(good{input})
      for v = odd_values
        call_inputs = good;
        call_inputs{input}(element) = v;
        what = sprintf('input %d element %d = %g', input, element, v);
        [outputs, trace] = analyse(call_inputs);
        check_output_shapes(outputs, what);
        assert(~isempty(strfind(trace, 'Finished calculations.')), 'no calculations for %s', what);
        check_next_good_call(reference, what);
      end
    end
  end
  % The nasal branch and the radiation table under the same values.
  for v = odd_values
    for switches = {[1 1 1 0], [2 1 1 0], [2 1 0 0]}
      what = sprintf('%s with phycons(2) = %g', mat2str(switches{1}), v);
      check_output_shapes(analyse({switches{1}, [phycons(1) v phycons(3:5)], p3cfg}), what);
      what = sprintf('%s with p3cfg(8) = %g', mat2str(switches{1}), v);
      check_output_shapes(analyse({switches{1}, phycons, [p3cfg(1:7) v]}), what);
    end
  end
  check_next_good_call(reference, 'the nasal branch and the table under odd values');

  check_data_files(good, reference);
end

function check_data_files(good, reference)
%CHECK_DATA_FILES Broken data files in a private folder: the model file
%   refuses the call naming the file, the nasal file refuses only the nasal
%   branch, the radiation table only the table load; a call that does not
%   read the broken file gives the reference outputs.
  source_dir = pwd();
  build_mex = fileparts(which('Zandrel'));
  scratch = tempname();
  binaries = fullfile(scratch, 'bin');
  mkdir(binaries);
  cleanup = onCleanup(@() remove_scratch(scratch, source_dir));
  copyfile(fullfile(build_mex, 'Zandrel.mex'), binaries);
  rmpath(build_mex);
  addpath(binaries);
  clear Zandrel;

  model = fullfile('data', 'specdata', 'trelm_spec.dat');
  nasal = fullfile('data', 'area', 'Nt.are');
  radiation = fullfile('data', 'specdata', 'rad_imp.dat');
  model_text = fileread(fullfile(source_dir, model));
  radiation_bytes = read_bytes(fullfile(source_dir, radiation));
  rand('seed', 7);
  garbage = uint8(floor(rand(1, 3000) * 256));
  line_ends = find(model_text == "\n");
  % The grid header is the first line after the nine lines of free text.
  grid_header = model_text(line_ends(9) + 1:line_ends(10) - 1);
  grid_values = sscanf(grid_header, '%f')';
  with_first_region = @(lines) [model_text(1:line_ends(9)), ...
      sprintf('%g ', [lines grid_values(2:end)]), model_text(line_ends(10):end)];
  table_head = @(step, count) [typecast(single(step), 'uint8'), typecast(int32(count), 'uint8')];
  model_refusal = 'Zandrel: Model file [data/specdata/trelm_spec.dat]: ';
  nasal_refusal = ['Zandrel: nasal_tract is 1 but there are no nasal tract sections: ' ...
                   'could not read file [data/area/Nt.are].'];
  table_refusal = ['Zandrel: Rad_boundary is 2 but the radiation table ' ...
                   '[data/specdata/rad_imp.dat] cannot be used: '];
  % File, its new bytes (empty: the file is missing; a cell: a folder in
  % its place), the switches of the call that reads it, the start of the
  % error, or '' when that call is accepted.
  broken = {
    model, [], [1 1 0 0], 'Zandrel: Impossible to open the input file.';
    model, {}, [1 1 0 0], 'Zandrel: Impossible to open the input file.';
    model, '', [1 1 0 0], [model_refusal 'expected an integer (grid) at line 1.'];
    model, garbage, [1 1 0 0], model_refusal;
    model, model_text(1:line_ends(40)), [1 1 0 0], model_refusal;
    model, model_text(1:2000), [1 1 0 0], model_refusal;
    model, with_first_region(40 - sum(grid_values(2:3))), [1 1 0 0], ...
        [model_refusal '40 grid lines exceed the capacity of 31.'];
    model, with_first_region(-8), [1 1 0 0], ...
        [model_refusal 'a grid region has a negative number of lines.'];
    model, strrep(model_text, "\n", "\r\n"), [1 1 0 0], '';
    model, [model_text char(zeros(1, 64))], [1 1 0 0], '';
    nasal, [], [1 1 1 0], nasal_refusal;
    nasal, {}, [1 1 1 0], nasal_refusal;
    nasal, '', [1 1 1 0], nasal_refusal;
    nasal, garbage, [1 1 1 0], nasal_refusal;
    nasal, 'nasal_tract 11 1.0 0.8 1.2', [1 1 1 0], nasal_refusal;
    nasal, 'nasal_tract -3 1.0 0.8', [1 1 1 0], nasal_refusal;
    nasal, 'nasal_tract 2000000000 1.0 0.8', [1 1 1 0], nasal_refusal;
    nasal, 'nasal_tract 3 1.0 0.8 wide 1.2', [1 1 1 0], nasal_refusal;
    nasal, ['nasal_tract 2000 0.01 ' sprintf('%g ', ones(1, 2000))], [1 1 1 0], '';
    nasal, 'nasal_tract 3 NaN 1e30 -1 0', [1 1 1 0], '';
    radiation, [], [2 1 0 0], [table_refusal 'the file cannot be read.'];
    radiation, uint8([]), [2 1 0 0], [table_refusal 'shorter than its 8-byte head.'];
    radiation, radiation_bytes(1:7), [2 1 0 0], [table_refusal 'shorter than its 8-byte head.'];
    radiation, radiation_bytes(1:100), [2 1 0 0], ...
        [table_refusal 'shorter than the 4008 bytes of 500 points.'];
    radiation, garbage, [2 1 0 0], table_refusal;
    radiation, [table_head(0.01, 2147483647), radiation_bytes(9:end)], [2 1 0 0], ...
        [table_refusal 'shorter than the 17179869184 bytes of 2147483647 points.'];
    radiation, [table_head(0.01, -5), radiation_bytes(9:end)], [2 1 0 0], ...
        [table_refusal 'the point count -5 is below 1.'];
    radiation, [table_head(NaN, 500), radiation_bytes(9:end)], [2 1 0 0], ...
        [table_refusal 'the ka step is not a positive number.'];
    radiation, [table_head(-0.01, 500), radiation_bytes(9:end)], [2 1 0 0], ...
        [table_refusal 'the ka step is not a positive number.'];
    radiation, [table_head(1e-45, 500), radiation_bytes(9:end)], [2 1 0 0], '';
    radiation, [radiation_bytes(1:8), typecast(single(NaN(1, 1000)), 'uint8')], [2 1 0 0], ''};

  [tractcfg, phycons, p3cfg] = good{:};
  work = fullfile(scratch, 'work');
  copy_data(source_dir, work);
  cd(work);
  check_next_good_call(reference, 'a private copy of the MEX file and the data');
  for i = 1:rows(broken)
    [file, bytes, switches, expected] = broken{i, :};
    what = sprintf('%s case %d', file, i);
    delete(file);
    if iscell(bytes)
      mkdir(file);
    elseif ~(isa(bytes, 'double') && isempty(bytes))
      write_bytes(file, bytes);
    end
    caught = [];
    try
      outputs = analyse({switches, phycons, p3cfg});
    catch caught
    end
    if isempty(expected)
      assert(isempty(caught), 'refused %s: %s', what, message_of(caught));
      check_output_shapes(outputs, what);
      % Line ends and what follows the last value read do not change the model.
      if strcmp(file, model)
        expect_equal(outputs, reference, ['outputs for ' what]);
      end
    else
      assert(~isempty(caught), 'no refusal for %s', what);
      assert(strncmp(caught.message, expected, numel(expected)), ...
             'message for %s: "%s", expected "%s..."', what, caught.message, expected);
    end
    % A call that does not read the broken file is not disturbed by it.
    if ~strcmp(file, model)
      expect_equal(analyse(good), reference, ['outputs beside ' what]);
    end
    if iscell(bytes)
      rmdir(file);
    end
    copyfile(fullfile(source_dir, file), file);
    check_next_good_call(reference, what);
  end
  expect_equal(analyse({[1 1 0 0], phycons, p3cfg}), reference, ...
               'outputs after the broken files');

  check_reader_messages(source_dir, binaries, scratch);
end

function check_reader_messages(source_dir, binaries, scratch)
%CHECK_READER_MESSAGES The nasal reader's message names the file and the
%   fault on the process's standard output; seen through a child session.
  octave = getenv('TRACTUS_OCTAVE');
  if isempty(octave)
    return;
  end
  nasal_files = {
    '', 'the file is empty';
    'nasal_tract eleven', 'the section count is not an integer';
    'nasal_tract 0 1.0', 'the section count 0 is below 1';
    'nasal_tract 3 1.0 0.8 1.2', 'fewer than 3 areas';
    'nasal_tract 3 1.0 0.8 wide 1.2', 'area 2 is not a number'};
  script = fullfile(scratch, 'reader_messages.m');
  handle = fopen(script, 'w');
  fprintf(handle, 'addpath(''%s'');\n', binaries);
  expected = '';
  for i = 1:rows(nasal_files)
    folder = fullfile(scratch, sprintf('nasal_%d', i));
    copy_data(source_dir, folder);
    write_bytes(fullfile(folder, 'data', 'area', 'Nt.are'), nasal_files{i, 1});
    % The console trace is captured, so only the reader's messages reach
    % the process's output, in the order of the calls.
    fprintf(handle, ['cd(''%s''); evalc(''[a,b,c,d,e,f,g] = Zandrel([1 1 0 0], ' ...
                     '[0.00114 35000 1600 1.5 300000], zeros(1, 8));'');\n'], folder);
    expected = [expected 'Could not read file [data/area/Nt.are]: ' nasal_files{i, 2}];
  end
  fclose(handle);
  [status, output] = system(sprintf('"%s" --no-gui --norc --no-history --quiet --no-window-system "%s"', ...
                                    octave, script));
  expect_equal(status, 0, 'exit status of the child session');
  assert(~isempty(strfind(output, expected)), 'reader messages "%s" missing in: %s', expected, output);
end

function check_next_good_call(reference, after)
  [tractcfg, phycons, p3cfg] = neutral_inputs();
  expect_equal(analyse({tractcfg, phycons, p3cfg}), reference, ['the good call after ' after]);
end

function check_output_shapes(outputs, what)
  [AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = outputs{:};
  expect_equal(size(AreaF), [2 17], ['AreaF size for ' what]);
  expect_equal(size(pdat1), [4 29], ['pdat1 size for ' what]);
  expect_equal(size(pdat2), [1 2], ['pdat2 size for ' what]);
  assert(size(TransF, 1) >= 1 && size(TransF, 2) == 1, 'TransF size for %s', what);
  formant_count = size(Fmts, 1);
  assert(formant_count <= 8, 'more than 8 formants for %s', what);
  for output = {Fmts, BW, Ampl}
    expect_equal(size(output{1}), [formant_count 1], ['formant output size for ' what]);
  end
  for output = outputs
    value = output{1};
    assert(isa(value, 'double') && isreal(value) && ~issparse(value), 'output class for %s', what);
    assert(isequaln(double(single(value)), value), 'output not in single precision for %s', what);
  end
end

function [outputs, trace] = analyse(inputs)
  outputs = cell(1, 7);
  trace = evalc('[outputs{:}] = Zandrel(inputs{:});');
end

function call_with_outputs(nlhs, inputs)
  outputs = cell(1, nlhs);
  [outputs{:}] = Zandrel(inputs{:});
end

function text = message_of(caught)
  text = '';
  if ~isempty(caught)
    text = caught.message;
  end
end
