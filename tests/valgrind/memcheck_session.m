function memcheck_session(mex_folder, source_folder)
%MEMCHECK_SESSION A short session of both MEX functions for the memory checker:
%   good calls, refused calls of every kind and data files that are missing
%   or broken. Raises an error when a call does not end as expected, so that
%   a session that went wrong is not taken for a clean one.
  addpath(fullfile(source_folder, 'tests', 'octave'));
  scratch = tempname();
  binaries = fullfile(scratch, 'bin');
  work = fullfile(scratch, 'work');
  mkdir(binaries);
  cleanup = onCleanup(@() remove_scratch(scratch, tempdir()));
  copyfile(fullfile(mex_folder, 'Zandrel.mex'), binaries);
  copyfile(fullfile(mex_folder, 'tollvex.mex'), binaries);
  addpath(binaries);
  copy_data(source_folder, work);
  cd(work);

  [tractcfg, phycons, p3cfg] = neutral_inputs();
  analysis_refusal = 'Zandrel: Zandrel argument checking failed.';
  first = analyse(tractcfg, phycons, p3cfg);
  analyse([2 1 1 0], phycons, [0.5 -1 0 0 0 0 2 0.25]);
  analyse([1 0 0 1], [NaN Inf -1 0 1e30], [NaN(1, 7) Inf]);
  % Octave keeps ranges and diagonal matrices in a compact form that the
  % MEX interface converts on demand.
  expect_equal(analyse(0:3, phycons, zeros(1, 8)), analyse([0 1 2 3], phycons, zeros(1, 8)), ...
               'analysis of a range');
  expect_equal(analyse(tractcfg, phycons, 0.5 * eye(1, 8)), ...
               analyse(tractcfg, phycons, full(0.5 * eye(1, 8))), 'analysis of a diagonal matrix');
  refused_call(@() seven_outputs(@() Zandrel(tractcfg, phycons)), analysis_refusal);
  refused_call(@() seven_outputs(@() Zandrel(int32(tractcfg), phycons, p3cfg)), analysis_refusal);
  refused_call(@() seven_outputs(@() Zandrel(tractcfg, phycons, p3cfg(1:7))), analysis_refusal);
  refused_call(@() Zandrel(tractcfg, phycons, p3cfg), analysis_refusal);

  % Data files: each broken in turn, then put back.
  model = fullfile('data', 'specdata', 'trelm_spec.dat');
  nasal = fullfile('data', 'area', 'Nt.are');
  radiation = fullfile('data', 'specdata', 'rad_imp.dat');
  model_text = read_bytes(model);
  radiation_bytes = read_bytes(radiation);
  broken = {
    model, model_text(1:2000), [1 1 0 0], 'trelm_spec.dat';
    model, uint8(0:255), [1 1 0 0], 'trelm_spec.dat';
    nasal, uint8('nasal 11 1.0 0.8'), [1 1 1 0], 'nasal';
    radiation, radiation_bytes(1:100), [2 1 0 0], 'rad_imp.dat';
    radiation, uint8([]), [2 1 0 0], 'rad_imp.dat'};
  for i = 1:rows(broken)
    file = broken{i, 1};
    good_bytes = read_bytes(file);
    write_bytes(file, broken{i, 2});
    caught = [];
    evalc('try, analyse(broken{i, 3}, phycons, p3cfg); catch caught, end');
    write_bytes(file, good_bytes);
    if isempty(caught) || isempty(strfind(caught.message, broken{i, 4}))
      error('memcheck_session: broken file %d was not refused as expected', i);
    end
  end
  delete(model);
  refused_call(@() analyse(tractcfg, phycons, p3cfg), 'Zandrel: Impossible to open the input file.');
  write_bytes(model, model_text);
  expect_equal(analyse(tractcfg, phycons, p3cfg), first, 'analysis after the broken files');

  % Synthesis: good calls, a signal that outgrows its first buffer, and
  % refused calls.
  synthesis_refusal = 'tollvex: tollvex argument checking failed.';
  good = vowel_tracks(100);
  signal = tollvex(good{:});
  long = vowel_tracks(1100);
  long_signal = tollvex(long{:});
  odd = good;
  odd{6} = NaN(size(good{6}));
  odd_signal = tollvex(odd{:});
  compact = good;
  compact([5 6]) = {[0 50 100; 1 1 1; 1 -1 -1], 3 * eye(17, 3)};
  compact_signal = tollvex(compact{:});
  compact{5} = [0:50:100; 1 1 1; 1 -1 -1];
  compact_signal = tollvex(compact{:});
  for sections = [1 40]
    edge = good;
    edge([1 5 6 7]) = {sections, [0 100; 1 1; sections -1], 3 * ones(sections, 2), 17.5 / sections};
    edge_signal = tollvex(edge{:});
  end
  expect_equal([size(long_signal); size(odd_signal)], [11001 1; 1001 1], 'signal sizes');
  refused_call(@() tollvex(good{1:6}), synthesis_refusal);
  refused_call(@() tollvex(good{:}), synthesis_refusal);
  bad_inputs = {1, 41; 2, int32(good{2}); 5, zeros(3, 0); 4, [10 5; 1 1; 1 1]; 6, good{6}(1:end-1)};
  for i = 1:rows(bad_inputs)
    call_inputs = good;
    call_inputs{bad_inputs{i, 1}} = bad_inputs{i, 2};
    refused_call(@() one_output(@() tollvex(call_inputs{:})), synthesis_refusal);
  end
  clear tollvex;
  expect_equal(tollvex(good{:}), signal, 'synthesis after the refusals');
end

function outputs = analyse(tractcfg, phycons, p3cfg)
  outputs = cell(1, 7);
  evalc('[outputs{:}] = Zandrel(tractcfg, phycons, p3cfg);');
end
