function draw_speakers(output_folder)
%DRAW_SPEAKERS Picture of the neutral tract of the three speakers side by side.
%   DRAW_SPEAKERS(OUTPUT_FOLDER) writes speakers.png into OUTPUT_FOLDER
%   (default docs/images): the neutral outline of the adult male (data/),
%   the adult female (data/speakers/female) and the child of about ten
%   (data/speakers/child), on one scale, the male's in grey behind the
%   others. Run it from the repository root with the built MEX files on the
%   path, e.g.
%
%     octave-cli --eval "addpath('build/mex'); addpath('tools/articulatory_model'); draw_speakers()"
%
%   Zandrel reads the data folder of the current folder, so the outline of
%   each speaker is drawn from inside its folder.
  if nargin < 1
    output_folder = fullfile('docs', 'images');
  end
  output_folder = make_absolute(output_folder);
  graphics_toolkit('gnuplot');
  roots = {'.', fullfile('data', 'speakers', 'female'), fullfile('data', 'speakers', 'child')};
  names = {'adult male', 'adult female', 'child of about ten'};
  male = neutral_outline(roots{1});

  figure_handle = figure('visible', 'off', 'position', [0 0 1000 380]);
  for k = 1:numel(roots)
    axes('position', [(k - 1) / 3 + 0.005, 0.02, 1 / 3 - 0.01, 0.86]);
    hold on;
    if k > 1
      draw_outline(male, [0.7 0.7 0.7]);
    end
    tract = neutral_outline(roots{k});
    draw_outline(tract, [0 0 0]);
    axis equal;
    axis([-1 21 -4 20]);
    set(gca, 'xtick', [], 'ytick', []);
    box on;
    title(sprintf('%s: %.1f cm', names{k}, tract.length), 'fontsize', 11);
  end
  print(figure_handle, fullfile(output_folder, 'speakers.png'), '-dpngcairo');
  close(figure_handle);
end

% The outline (model units of 5.5 mm) and length (cm) of the neutral tract
% of the speaker whose data folder lies under root.
function tract = neutral_outline(root)
  here = pwd();
  cd(root);
  try
    [AreaF, ~, ~, ~, ~, pdat1, ~] = Zandrel([1 1 0 0], [0.00114 35000 1600 1.5 300000], zeros(1, 8));
  catch failure
    cd(here);
    rethrow(failure);
  end
  cd(here);
  used = find(any(pdat1 ~= 0, 1), 1, 'last');
  tract.outline = pdat1(:, 1:used);
  tract.length = sum(AreaF(2, :));
end

function draw_outline(tract, colour)
  plot(tract.outline(1, :), tract.outline(2, :), '-', 'color', colour, 'linewidth', 1.5);
  plot(tract.outline(3, :), tract.outline(4, :), '-', 'color', colour, 'linewidth', 1.5);
end

function folder = make_absolute(folder)
  if ~is_absolute_filename(folder)
    folder = fullfile(pwd(), folder);
  end
end
