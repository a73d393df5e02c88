% Installs the Octave package (the variable package_file) into a scratch
% prefix, loads it in an empty folder and runs every friendly function
% there. Raises an error on the first failed check. The scratch prefix and
% package lists keep the user's and the system's own packages untouched.
scratch = tempname();
prefix = fullfile(scratch, 'prefix');
empty_folder = fullfile(scratch, 'empty');
mkdir(prefix);
mkdir(empty_folder);
pkg('prefix', prefix, prefix);
pkg('local_list', fullfile(scratch, 'octave_packages'));
pkg('global_list', fullfile(scratch, 'global_packages'));
% The install is silent: no warning about a help text, nothing printed.
lastwarn('');
console = evalc('pkg(''install'', ''-local'', package_file);');
assert(isempty(strtrim(console)) && isempty(lastwarn()), 'pkg install is not silent:\n%s%s', ...
       console, lastwarn());
installed = pkg('list');
assert(numel(installed) == 1 && strcmp(installed{1}.name, 'tractus'), ...
       'the scratch prefix does not list exactly the tractus package');

cd(empty_folder);
pkg('load', 'tractus');
for name = {'tractus_analyse', 'tractus_analyse_tube', 'tractus_synthesise', 'tractus_fit', ...
            'tractus_preset', 'Zandrel', 'tollvex'}
  found = which(name{1});
  assert(strncmp(found, prefix, numel(prefix)), '%s is taken from %s, not from the package', ...
         name{1}, found);
  page = evalc(sprintf('help %s', name{1}));
  assert(~isempty(strfind(page, 'Example')), 'help %s has no example:\n%s', name{1}, page);
end

% The data files come from beside the MEX files in the package.
names = tractus_preset();
assert(iscellstr(names) && numel(names) == 11, 'tractus_preset lists %d presets', numel(names));
assert(isequal(tractus_preset('aa'), tractus_preset('AA')), 'preset names ignore letter case');

[console, r] = evalc('tractus_analyse(''AA'', ''radiation'', 2)');
assert(isempty(console), 'tractus_analyse printed without being asked:\n%s', console);
assert(all(abs(r.formants(1:3)' - [730 1090 2440]) ./ [730 1090 2440] < 0.05), ...
       'AA formants %s', mat2str(r.formants(1:3)'));
assert(isequal(size(r.areas), [1 17]) && isequal(size(r.frequencies), size(r.levels)), ...
       'the shapes of the analysis results');
console = evalc('tractus_analyse(''AA'', ''verbose'', true);');
assert(~isempty(strfind(console, 'Finished calculations.')), 'verbose shows no trace');

caught = [];
try
  tractus_analyse([1 2 3]);
catch caught
end
assert(~isempty(caught) && strcmp(caught.identifier, 'tractus:badArgument'), 'a bad params');

tube = tractus_analyse_tube(r.areas, r.lengths, 'radiation', 2, 'grid', [500 1000]);
assert(isequal(tube.formants, r.formants) && numel(tube.grid_levels) == 2, ...
       'the tube analysis of the AA area function: %s', mat2str(tube.formants'));

fit = tractus_fit([730 1090 2440]);
assert(isfield(fit.parameters, 'tongue_body') && all(abs(fit.relative_error) < 0.05), ...
       'the fit of AA: %s', mat2str(fit.reached));

score = struct('nss', 17, 'dx', sum(r.lengths) / 17, ...
               'TAg0', [0 0.05 1; 200 0.05 1], 'TAgP', [0 0.2 1; 200 0.2 1], ...
               'TF0', [0 120 1; 200 100 1], ...
               'area_functions', struct('time_ms', {0, 200}, 'kind', {1, 1}, ...
                                        'areas', {r.areas, r.areas}));
[signal, rate] = tractus_synthesise(score);
assert(rate == 10000 && isequal(size(signal), [2001 1]) && all(isfinite(signal)) ...
       && max(abs(signal)) > 0, 'the synthesised AA');

% The package ships the examples, which run from where it put them.
examples = fullfile(installed{1}.dir, 'examples');
for name = {'plot_vowel.m', 'vowel_sequence.m', fullfile('scores', 'steady_vowel.json')}
  assert(exist(fullfile(examples, name{1}), 'file') == 2, 'the package lacks examples/%s', name{1});
end
addpath(examples);
output_file = fullfile(empty_folder, 'sequence.wav');
evalc('vowel_sequence');
assert(exist(output_file, 'file') == 2, 'the example vowel_sequence wrote no sound');
[signal, rate] = tractus_synthesise(fullfile(examples, 'scores', 'steady_vowel.json'));
assert(rate == 10000 && max(abs(signal)) > 0, 'the example score is silent');
rmpath(examples);

pkg('unload', 'tractus');
pkg('uninstall', '-local', '-nodeps', 'tractus');
assert(isempty(pkg('list')), 'the package is still listed after its uninstall');
cd(tempdir());
confirm_recursive_rmdir(false, 'local');
rmdir(scratch, 's');
printf('octave package %s: ok\n', package_file);
