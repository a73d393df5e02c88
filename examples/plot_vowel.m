% PLOT_VOWEL  Draw a vowel: its outline, its area function and its transfer
% function with the formants marked.
%
%   Set `vowel` to any name that tractus_preset() lists before running this
%   script to draw another vowel; the default is AA.
%   Needs Zandrel and tractus_preset on the path:
%     addpath <the tractus Octave folder>
%     addpath <the tractus Octave folder>/examples
%     plot_vowel

if ~exist('vowel', 'var')
  vowel = 'AA';
end
tractcfg = [1 1 0 0];                        % piston radiation, yielding walls, no nose
phycons = [0.00114 35000 1600 1.5 300000];   % air density, sound velocity, walls
p3cfg = tractus_preset(vowel);

% Zandrel echoes its inputs; evalc keeps the console quiet.
evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(tractcfg, phycons, p3cfg);');
printf('%s: formants %s Hz, bandwidths %s Hz\n', vowel, mat2str(round(Fmts')), mat2str(round(BW')));

frequencies = tractus_scan_freqs(TransF);

figure('position', [100 100 1200 400]);
subplot(1, 3, 1);
used = any(pdat1 ~= 0, 1);                   % columns past the outline are zero
plot(pdat1(1, used), pdat1(2, used), 'b-', pdat1(3, used), pdat1(4, used), 'k-');
axis equal;
title(sprintf('%s: outline (model units)', vowel));

subplot(1, 3, 2);
edges = [0 cumsum(AreaF(2, :))];             % section boundaries, cm from the glottis
stairs(edges, [AreaF(1, :) AreaF(1, end)]);
xlabel('distance from the glottis (cm)');
ylabel('area (cm^2)');
title('area function');

subplot(1, 3, 3);
plot(frequencies / 1000, TransF, 'b-', Fmts / 1000, Ampl, 'rv');
xlabel('frequency (kHz)');
ylabel('level (dB)');
title('transfer function');
