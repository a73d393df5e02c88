% VOWEL_SEQUENCE  Synthesise a sequence of vowels and save it as a sound file.
%
%   Set `sequence` (a cell array of names that tractus_preset() lists) and
%   `output_file` before running this script to change them; the defaults
%   are {'IY', 'AA', 'UW', 'IY'} and vowel_sequence.wav in the current
%   folder. Needs Zandrel, tollvex and tractus_preset on the path:
%     addpath <the tractus Octave folder>
%     addpath <the tractus Octave folder>/examples
%     vowel_sequence

if ~exist('sequence', 'var')
  sequence = {'IY', 'AA', 'UW', 'IY'};
end
if ~exist('output_file', 'var')
  output_file = 'vowel_sequence.wav';
end

% The area function of each vowel from the articulatory model.
nss = 17;                                    % Zandrel's area functions have 17 sections
areas = zeros(nss, numel(sequence));
lengths = zeros(1, numel(sequence));
for j = 1:numel(sequence)
  evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel([1 1 0 0], [0.00114 35000 1600 1.5 300000], tractus_preset(sequence{j}));');
  areas(:, j) = AreaF(1, :)';
  lengths(j) = sum(AreaF(2, :));
end
dx = mean(lengths) / nss;                    % tollvex takes one section length

% Each vowel held for 150 ms, then a 100 ms half-cosine glide (kind 2) into
% the next: two columns of TAF1 per vowel, at its start and its end.
starts = (0:numel(sequence) - 1) * 250;
times = reshape([starts; starts + 150], 1, []);
TAF1 = [times; 2 * ones(size(times)); 1, -ones(1, numel(times) - 1)];
TAF2 = areas(:, ceil((1:numel(times)) / 2));

% Voicing: glottis and pulses ramp up over the first tens of milliseconds
% and down over the last; F0 falls from 120 to 100 Hz.
total = times(end);
TAg0 = [0 30 total-30 total; 0 0.05 0.05 0; 0 2 2 2];   % time (ms), area (cm^2), kind
TAgP = [0 50 total-50 total; 0 0.2 0.2 0; 0 2 2 2];     % time (ms), pulse peak (cm^2), kind
TF0 = [0 total; 120 100; 0 1];                          % time (ms), F0 (Hz), kind

SIG = tollvex(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx);
audiowrite(output_file, 0.9 * SIG / max(abs(SIG)), 10000);
printf('%s: %.2f s at 10000 Hz in %s\n', strjoin(sequence, ' '), numel(SIG) / 10000, output_file);
% To listen:  sound(0.9 * SIG / max(abs(SIG)), 10000)
