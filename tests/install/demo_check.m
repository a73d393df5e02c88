% Runs the demo into a scratch folder (the variable output_folder) from the
% source folder and checks what it prints and writes. Raises an error on
% the first failed check.

console = evalc('tractus_demo(output_folder)');
for name = tractus_preset()
  assert(~isempty(regexp(console, ['\n' name{1} ' +\d+'], 'once')), ...
         'the table has no row for %s:\n%s', name{1}, console);
end
% A row with targets shows each formant beside its target in brackets.
assert(~isempty(regexp(console, '\nAA +\d+ \( *730\) +\d+ \(1090\) +\d+ \(2440\)', 'once')), ...
       'the AA row does not show its targets:\n%s', console);

[sound, rate] = audioread(fullfile(output_folder, 'aiu.wav'));
assert(rate == 10000, 'aiu.wav is at %d Hz', rate);
assert(numel(sound) == 8801 && all(isfinite(sound)) && max(abs(sound)) > 0.5, ...
       'aiu.wav holds %d samples peaking at %g', numel(sound), max(abs(sound)));
% The three vowels differ: the spectral envelopes (log spectra below 3 kHz
% smoothed over 250 Hz) of their steady parts are unlike. Two parts of one
% steady vowel correlate above 0.98, AA and IY near 0.2.
steady = {801:1800, 3501:4500, 6301:7300};
envelopes = cell(1, 3);
for i = 1:3
  part = sound(steady{i});
  spectrum = 20 * log10(abs(fft(part .* hanning(numel(part)))) + 1e-9);
  envelopes{i} = conv(spectrum(1:300), ones(25, 1) / 25, 'valid');
end
for i = 1:2
  similarity = corr(envelopes{i}, envelopes{i + 1});
  assert(similarity < 0.95, 'vowels %d and %d sound alike (envelope correlation %g)', i, ...
         i + 1, similarity);
end

if any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  info = imfinfo(fullfile(output_folder, 'vowels.png'));
  assert(info.Width >= 1000 && info.Height >= 1000, 'vowels.png is %dx%d', info.Width, info.Height);
end
printf('demo: ok\n');
