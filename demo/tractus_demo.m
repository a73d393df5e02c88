function tractus_demo(output_folder)
%TRACTUS_DEMO Analyses a few articulations and synthesises a vowel sequence.
%   TRACTUS_DEMO(OUTPUT_FOLDER) prints the formants of a neutral tract and of
%   articulations that move one parameter at a time, draws their outlines,
%   area functions and transfer functions into analysis.png, synthesises a
%   sequence of three vowels into vowels.wav and draws it into synthesis.png,
%   all in OUTPUT_FOLDER (default: the current folder).
  if nargin < 1
    output_folder = pwd();
  end
  tractcfg = [1 1 0 0];
  phycons = [0.00114 35000 1600 1.5 300000];

  articulations = {
    'neutral',          [0 0 0 0 0 0 0];
    'jaw open',         [2 0 0 0 0 0 0];
    'tongue back',      [0 2 0 0 0 0 0];
    'tongue front',     [0 -2 0 0 0 0 0];
    'lips protruded',   [0 0 0 0 0 2 0]};
  count = rows(articulations);
  results = cell(count, 7);
  printf('\n%-16s %8s %8s %8s %8s   %s\n', 'articulation', 'F1', 'F2', 'F3', 'F4', 'length (cm)');
  for i = 1:count
    % The analysis echoes its inputs; keep the demo's own table readable.
    evalc('[results{i, :}] = Zandrel(tractcfg, phycons, [articulations{i, 2} 0]);');
    Fmts = results{i, 3};
    shown = nan(1, 4);
    shown(1:min(4, numel(Fmts))) = Fmts(1:min(4, numel(Fmts)));
    printf('%-16s %8.0f %8.0f %8.0f %8.0f   %.1f\n', articulations{i, 1}, shown, sum(results{i, 1}(2, :)));
  end

  % Open the velum of the neutral tract: a nasalised vowel.
  [~, ~, nasal_formants] = evalc_outputs(@() Zandrel([1 1 1 0], phycons, [0 0 0 0 0 0 0 0.3]));
  printf('%-16s %s Hz\n', 'nasalised', mat2str(round(nasal_formants(1:min(5, end))')));

  can_plot = any(strcmp(available_graphics_toolkits(), 'gnuplot'));
  if can_plot
    warning('off', 'all');
    graphics_toolkit('gnuplot');
    figure_handle = figure('visible', 'off', 'position', [0 0 1200 400]);
    subplot(1, 3, 1); hold on;
    for i = 1:count
      pdat1 = results{i, 6};
      used = any(pdat1 ~= 0, 1);
      plot(pdat1(1, used), pdat1(2, used), '-', pdat1(3, used), pdat1(4, used), '-');
    end
    axis equal; title('outlines (model units)');
    subplot(1, 3, 2); hold on;
    for i = 1:count
      AreaF = results{i, 1};
      stairs([0 cumsum(AreaF(2, :))], [AreaF(1, :) AreaF(1, end)]);
    end
    xlabel('distance from the glottis (cm)'); ylabel('area (cm^2)'); title('area functions');
    subplot(1, 3, 3); hold on;
    for i = 1:count
      plot(scan_frequencies(results{i, 2}), results{i, 2});
    end
    xlabel('frequency (Hz)'); ylabel('level (dB)'); title('transfer functions');
    legend(articulations(:, 1));
    print(figure_handle, '-dpngcairo', fullfile(output_folder, 'analysis.png'));
    close(figure_handle);
  end

  % Synthesis: /neutral/ -> /jaw open/ -> /tongue front/, 300 ms each, with
  % half-cosine transitions, F0 falling from 130 to 100 Hz.
  nss = 17;
  dx = mean(results{1, 1}(2, :));
  vowels = [1 2 4];
  times = [0 300 400 700 800 1100];
  TAF1 = [times; 1 1 2 1 2 1; 1 -1 -1 -1 -1 -1];
  TAF2 = zeros(nss, numel(times));
  for j = 1:numel(times)
    TAF2(:, j) = results{vowels(ceil(j / 2)), 1}(1, :)';
  end
  TAg0 = [0 30 1070 1100; 0 0.05 0.05 0; 0 1 1 1];
  TAgP = [0 40 1060 1100; 0 0.2 0.2 0; 0 1 1 1];
  TF0 = [0 1100; 130 100; 0 1];
  tic;
  SIG = tollvex(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx);
  seconds = toc;
  printf('\nsynthesised %.2f s of speech in %.1f ms (%.0f times faster than real time)\n', ...
         numel(SIG) / 10000, 1000 * seconds, numel(SIG) / 10000 / seconds);
  audiowrite(fullfile(output_folder, 'vowels.wav'), 0.9 * SIG / max(abs(SIG)), 10000);

  if can_plot
    figure_handle = figure('visible', 'off', 'position', [0 0 1200 600]);
    subplot(2, 1, 1);
    plot((0:numel(SIG) - 1) / 10, SIG);
    xlabel('time (ms)'); title('synthesised signal');
    subplot(2, 1, 2);
    steady = SIG(1001:3000);
    spectrum = 20 * log10(abs(fft(steady .* hanning(numel(steady)))) + eps);
    half = 1:numel(steady) / 2;
    plot((half - 1) * 10000 / numel(steady), spectrum(half));
    xlabel('frequency (Hz)'); ylabel('dB'); title('spectrum of the first vowel');
    print(figure_handle, '-dpngcairo', fullfile(output_folder, 'synthesis.png'));
    close(figure_handle);
    printf('figures: %s, %s\n', fullfile(output_folder, 'analysis.png'), fullfile(output_folder, 'synthesis.png'));
  end
  printf('sound:   %s\n', fullfile(output_folder, 'vowels.wav'));
end

function varargout = evalc_outputs(call)
  % Calls CALL quietly and returns its outputs.
  outputs = cell(1, 7);
  evalc('[outputs{:}] = call();');
  varargout = outputs(1:nargout);
end

function frequencies = scan_frequencies(levels)
  % The scan frequencies are not returned, but they follow from the levels:
  % 40, 80, 120 Hz, then a step that shrinks by 8 Hz (to 0.5 Hz at least)
  % where the level changes by more than 1 dB and grows by 8 Hz (to 40 Hz at
  % most) elsewhere. The levels are rounded, so a change of almost exactly
  % 1 dB may be judged differently; for a plot that does not matter.
  frequencies = zeros(size(levels));
  f = 40;
  step = 40;
  for i = 1:numel(levels)
    frequencies(i) = f;
    if i >= 3
      if abs(levels(i) - levels(i - 1)) > 1
        step = max(step - 8, 0.5);
      else
        step = min(step + 8, 40);
      end
    end
    f = f + step;
  end
end
