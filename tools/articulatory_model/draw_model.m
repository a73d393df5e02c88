function draw_model(output_folder)
%DRAW_MODEL Pictures of the articulatory model: what each parameter does and the vowel presets.
%   DRAW_MODEL(OUTPUT_FOLDER) writes articulatory_parameters.png (the outline
%   of the tract with one parameter at -2, 0 and +2, the others at 0) and
%   vowel_presets.png (the outline of every vowel preset over the neutral
%   tract) into OUTPUT_FOLDER (default docs/images). Run it from the
%   repository root with the built MEX files on the path, e.g.
%
%     octave-cli --eval "addpath('build-model/mex'); addpath('tools/articulatory_model'); draw_model()"
%
%   The outline is the pair of contours that Zandrel returns in pdat1: the
%   tongue and lower lip (inner) and the fixed wall and upper lip (outer), in
%   model units of 5.5 mm, face at the left.
  if nargin < 1
    output_folder = fullfile('docs', 'images');
  end
  graphics_toolkit('gnuplot');
  names = {'jaw (+ open)', 'tongue body (+ back)', 'tongue shape (+ dorsum up)', ...
           'tongue tip (+ blade up, tip back)', 'lip height (+ open)', ...
           'lip protrusion (+ protruded)', 'larynx height (+ raised)'};
  values = [-2 0 2];
  styles = {'-', '-', '-'};
  colours = {[0.1 0.3 0.9], [0 0 0], [0.85 0.1 0.1]};

  figure_handle = figure('visible', 'off', 'position', [0 0 1000 520]);
  for parameter = 1:7
    panel(2, 4, parameter);
    hold on;
    for k = 1:numel(values)
      p3cfg = zeros(1, 8);
      p3cfg(parameter) = values(k);
      draw_outline(p3cfg, colours{k}, styles{k});
    end
    finish_axes(names{parameter});
  end
  panel(2, 4, 8);
  axis off;
  text(0.05, 0.75, '-2', 'color', colours{1}, 'fontsize', 12);
  text(0.05, 0.55, ' 0', 'color', colours{2}, 'fontsize', 12);
  text(0.05, 0.35, '+2', 'color', colours{3}, 'fontsize', 12);
  text(0.25, 0.62, 'standard deviations,', 'fontsize', 10);
  text(0.25, 0.48, 'other parameters 0', 'fontsize', 10);
  print(figure_handle, fullfile(output_folder, 'articulatory_parameters.png'), '-dpngcairo');
  close(figure_handle);

  vowels = tractus_preset();
  vowels = vowels(~strcmp(vowels, 'neutral'));
  figure_handle = figure('visible', 'off', 'position', [0 0 1000 470]);
  for k = 1:numel(vowels)
    panel(2, 5, k);
    hold on;
    draw_outline(tractus_preset('neutral'), [0.65 0.65 0.65], '-');
    draw_outline(tractus_preset(vowels{k}), [0 0 0], '-');
    finish_axes(vowels{k});
  end
  print(figure_handle, fullfile(output_folder, 'vowel_presets.png'), '-dpngcairo');
  close(figure_handle);
end

function draw_outline(p3cfg, colour, style)
  [~, ~, ~, ~, ~, pdat1, ~] = Zandrel([1 1 0 0], [0.00114 35000 1600 1.5 300000], p3cfg);
  used = find(any(pdat1 ~= 0, 1), 1, 'last');
  plot(pdat1(1, 1:used), pdat1(2, 1:used), style, 'color', colour, 'linewidth', 1.5);
  plot(pdat1(3, 1:used), pdat1(4, 1:used), style, 'color', colour, 'linewidth', 1.5);
end

% Axes k of a rows x columns grid, filling the figure with little margin.
function panel(rows, columns, k)
  row = floor((k - 1) / columns);
  column = mod(k - 1, columns);
  axes('position', [column / columns + 0.005, 1 - (row + 1) / rows + 0.01, ...
                    1 / columns - 0.01, 1 / rows - 0.09]);
end

function finish_axes(name)
  axis equal;
  axis([-1 21 -4 20]);
  set(gca, 'xtick', [], 'ytick', []);
  box on;
  title(name, 'fontsize', 9);
end
