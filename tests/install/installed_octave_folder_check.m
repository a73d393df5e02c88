% Checks an installed Octave folder from an empty current folder, with only
% that folder (the variable installed_folder) added to the path. Raises an
% error on the first failed check.

assert(~exist(fullfile(pwd(), 'data'), 'dir'), 'the current folder must not hold data/');

% The functions come from the installed folder, with their help pages.
for name = {'Zandrel', 'tollvex', 'tractus_preset'}
  found = which(name{1});
  assert(strncmp(found, installed_folder, numel(installed_folder)), ...
         '%s is taken from %s, not from the installed folder', name{1}, found);
end
usage_lines = {
  'Zandrel', '[AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)';
  'tollvex', 'SIG = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)'};
for i = 1:rows(usage_lines)
  page = evalc(sprintf('help %s', usage_lines{i, 1}));
  assert(~isempty(strfind(page, usage_lines{i, 2})), ...
         'help %s does not show its calling syntax:\n%s', usage_lines{i, 1}, page);
  assert(~isempty(strfind(page, 'Example')), 'help %s has no example', usage_lines{i, 1});
end

% The table radiation load and the nasal branch read all three data files,
% which lie only beside the MEX file; so do the presets.
phycons = [0.00114 35000 1600 1.5 300000];
p3cfg = tractus_preset('AA');
assert(isequal(size(p3cfg), [1 8]), 'tractus_preset gives a %dx%d vector', rows(p3cfg), columns(p3cfg));
configurations = {[1 1 0 0], 'piston load'; [2 1 1 0], 'table load with the nasal branch'};
for i = 1:rows(configurations)
  evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(configurations{i, 1}, phycons, [p3cfg(1:7) 0.2]);');
  assert(isequal(size(AreaF), [2 17]) && all(AreaF(:) >= 0), 'AreaF with the %s', configurations{i, 2});
  assert(numel(Fmts) >= 3 && all(Fmts > 0 & Fmts < 5000) && all(diff(Fmts) > 0), ...
         'formants with the %s: %s', configurations{i, 2}, mat2str(Fmts'));
  assert(isequal(size(pdat1), [4 29]), 'pdat1 with the %s', configurations{i, 2});
end

t = [0 100];
SIG = tollvex(17, [t; 0.05 0.05; 0 1], [t; 0.2 0.2; 0 1], [t; 120 100; 0 1], [t; 1 1; 1 -1], ...
              AreaF(1, :)' * [1 1], sum(AreaF(2, :)) / 17);
assert(isequal(size(SIG), [1001 1]) && all(isfinite(SIG)) && max(abs(SIG)) > 0, 'tollvex output');

% The examples run from the installed folder and write into the current one.
addpath(fullfile(installed_folder, 'examples'));
sequence = {'AA', 'IY'};
output_file = fullfile(pwd(), 'sequence.wav');
evalc('vowel_sequence');
[sound, rate] = audioread(output_file);
% Two vowels of 250 ms and the 80 ms of silence after them: a file written
% at another rate than its samples' would last 0.26 or 1.28 s.
assert(rate == 22050 && abs(numel(sound) / rate - 0.58) < 0.005 && max(abs(sound)) > 0.5, ...
       'the sound of vowel_sequence');
if any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  set(0, 'defaultfigurevisible', 'off');
  vowel = 'UW';
  evalc('plot_vowel');
  assert(numel(get(gcf(), 'children')) >= 3, 'plot_vowel draws three panels');
  close all;
end
printf('installed Octave folder %s: ok\n', installed_folder);
