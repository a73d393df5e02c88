function tractus_demo(output_folder)
%TRACTUS_DEMO Formants of the vowel presets beside their targets, a figure and a sound.
%   TRACTUS_DEMO(OUTPUT_FOLDER) analyses every preset that tractus_preset
%   lists with Zandrel and prints its first three formants beside the
%   formants of data/vowel_targets.json. It draws each vowel's
%   outline, area function and transfer function into vowels.png and
%   synthesises the sequence AA IY UW with tractus_say into aiu.wav, both in
%   OUTPUT_FOLDER (default: out/ in the current folder). Run it from the
%   folder that holds data/.
  if nargin < 1
    output_folder = fullfile(pwd(), 'out');
  end
  if ~exist(output_folder, 'dir')
    mkdir(output_folder);
  end
  names = tractus_preset();
  targets = jsondecode(fileread(fullfile('data', 'vowel_targets.json')));

  % Nasal branch off, so the eighth preset element (the velum) is unused.
  tractcfg = [1 1 0 0];
  phycons = [0.00114 35000 1600 1.5 300000];
  results = struct('AreaF', {}, 'TransF', {}, 'Fmts', {}, 'Ampl', {}, 'pdat1', {});
  for i = 1:numel(names)
    results(i) = analyse(tractcfg, phycons, tractus_preset(names{i}));
  end
  print_table(names, results, targets);

  figure_file = fullfile(output_folder, 'vowels.png');
  if draw_vowels(names, results, targets, figure_file)
    printf('\nfigure: %s\n', figure_file);
  else
    printf('\nno figure: Octave has no gnuplot graphics toolkit here\n');
  end

  sound_file = fullfile(output_folder, 'aiu.wav');
  [SIG, seconds] = synthesise_sequence({'AA', 'IY', 'UW'});
  audiowrite(sound_file, 0.9 * SIG / max(abs(SIG)), 10000);
  printf('sound:  %s (AA IY UW, %.2f s of speech synthesised in %.0f ms)\n', ...
         sound_file, numel(SIG) / 10000, 1000 * seconds);
end

function result = analyse(tractcfg, phycons, p3cfg)
  % Zandrel echoes its inputs on the console; evalc keeps the table readable.
  outputs = cell(1, 7);
  evalc('[outputs{:}] = Zandrel(tractcfg, phycons, p3cfg);');
  result = struct('AreaF', outputs{1}, 'TransF', outputs{2}, 'Fmts', outputs{3}, ...
                  'Ampl', outputs{5}, 'pdat1', outputs{6});
end

function print_table(names, results, targets)
  printf('\nFormants of the presets (Hz), each beside its target in brackets\n\n');
  printf('%-8s %12s %12s %12s  %11s\n', 'preset', 'F1', 'F2', 'F3', 'length (cm)');
  for i = 1:numel(names)
    Fmts = results(i).Fmts;
    model = nan(1, 3);
    model(1:min(3, numel(Fmts))) = Fmts(1:min(3, numel(Fmts)));
    if isfield(targets, names{i})
      target = targets.(names{i})(:)';
    else
      target = nan(1, 3);
    end
    cells = cell(1, 3);
    for k = 1:3
      if isnan(target(k))
        cells{k} = sprintf('%5.0f       ', round(model(k)));
      else
        cells{k} = sprintf('%5.0f (%4.0f)', round(model(k)), target(k));
      end
    end
    printf('%-8s %12s %12s %12s  %11.1f\n', names{i}, cells{:}, sum(results(i).AreaF(2, :)));
  end
end

function drawn = draw_vowels(names, results, targets, figure_file)
  % One panel per preset, in two bands: the outline (model units) above its
  % area function (cm^2 over cm from the glottis) above its transfer
  % function (dB over kHz) with the formants marked and the targets dashed.
  drawn = any(strcmp(available_graphics_toolkits(), 'gnuplot'));
  if ~drawn
    return;
  end
  % The only toolkit that draws without a display; it warns that it is
  % not maintained, and print warns that Ghostscript is missing, which a
  % PNG does not need.
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  graphics_toolkit('gnuplot');
  count = numel(names);
  columns = ceil(count / 2);
  bands = ceil(count / columns);
  handle = figure('visible', 'off', 'position', [0 0 260 * columns 230 * 3 * bands]);
  for i = 1:count
    band = floor((i - 1) / columns);
    column = mod(i - 1, columns) + 1;
    top = 3 * band * columns + column;
    r = results(i);

    subplot(3 * bands, columns, top);
    used = any(r.pdat1 ~= 0, 1);
    plot(r.pdat1(1, used), r.pdat1(2, used), 'b-', r.pdat1(3, used), r.pdat1(4, used), 'k-');
    axis equal; axis off;
    text(min(r.pdat1(1, used)), max(r.pdat1(4, used)), names{i}, 'fontweight', 'bold', ...
         'verticalalignment', 'top');

    subplot(3 * bands, columns, top + columns);
    edges = [0 cumsum(r.AreaF(2, :))];
    stairs(edges, [r.AreaF(1, :) r.AreaF(1, end)], 'b-');
    xlim([0 edges(end)]);
    if column == 1
      ylabel('area (cm^2)');
    end
    xlabel('cm from the glottis');

    subplot(3 * bands, columns, top + 2 * columns);
    plot(tractus_scan_freqs(r.TransF) / 1000, r.TransF, 'b-', r.Fmts / 1000, r.Ampl, 'rv');
    if isfield(targets, names{i})
      hold on;
      levels = ylim();
      for f = targets.(names{i})(:)' / 1000
        plot([f f], levels, 'k--');
      end
      hold off;
    end
    xlim([0 5]);
    if column == 1
      ylabel('level (dB)');
    end
    xlabel('kHz');
  end
  print(handle, '-dpngcairo', figure_file);
  close(handle);
end

function [SIG, seconds] = synthesise_sequence(sequence)
  % The utterance library holds each vowel and glides into the next; AA and
  % IY last 300 ms, UW 200 ms, in the modal voice with a falling F0.
  durations = [300 * ones(1, numel(sequence) - 1), 200];
  text = strjoin(cellfun(@(v, ms) sprintf('%s:%d', v, ms), sequence, num2cell(durations), ...
                         'UniformOutput', false), ' ');
  tic();
  SIG = tractus_say(text, 'rate', 10000);
  seconds = toc();
end
