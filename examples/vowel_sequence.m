% VOWEL_SEQUENCE  Synthesise a sequence of vowels and save it as a sound file.
%
%   Set `sequence` (a cell array of names that tractus_preset() lists) and
%   `output_file` before running this script to change them; the defaults
%   are {'IY', 'AA', 'UW', 'IY'} and vowel_sequence.wav in the current
%   folder. Needs tractus_say on the path:
%     addpath <the tractus Octave folder>
%     addpath <the tractus Octave folder>/examples
%     vowel_sequence
%
%   tractus_say analyses each vowel's preset with the articulatory model,
%   holds its area function for 250 ms and glides into the next; consonants
%   work the same way, e.g. tractus_say('HH AH0 L OW1').

if ~exist('sequence', 'var')
  sequence = {'IY', 'AA', 'UW', 'IY'};
end
if ~exist('output_file', 'var')
  output_file = 'vowel_sequence.wav';
end

% NAME:MS gives every vowel its duration; F0 falls from 120 to 100 Hz. The
% signal comes scaled so that its peak is 0.9, as `tractus say` writes it,
% at the rate asked for: tractus_say's own, 22050 Hz, named here once so
% that the file says the rate its samples have (16000 or 44100 change both).
rate = 22050;
text = strjoin(strcat(sequence, ':250'), ' ');
SIG = tractus_say(text, 'f0', [0 120; 250 * numel(sequence) 100], 'rate', rate);
audiowrite(output_file, SIG, rate);
printf('%s: %.2f s at %d Hz in %s\n', strjoin(sequence, ' '), numel(SIG) / rate, rate, output_file);
% To listen:  sound(SIG, rate)
