function tollvex_signal_test()
%TOLLVEX_SIGNAL_TEST Signal lengths, buffer growth and the noise carried between calls.
  clear tollvex;
  inputs = vowel_tracks(300);
  [nss, TAg0, TAgP, TF0, TAF1, TAF2, dx] = inputs{:};

  % The signal ends with the later of the two glottal tracks.
  lengths = {
    [0 50; 0.05 0.05; 0 1], [0 80; 0.2 0.2; 0 1], 801, 'TAg0 to 50 ms, TAgP to 80 ms';
    [0 80; 0.05 0.05; 0 1], [0 50; 0.2 0.2; 0 1], 801, 'TAg0 to 80 ms, TAgP to 50 ms';
    zeros(3, 0), zeros(3, 0), 1, 'both glottal tracks without columns';
    [0 0.7; 0.05 0.05; 0 1], zeros(3, 0), 7, 'a breakpoint at 0.7 ms falls on sample 6'};
  for i = 1:rows(lengths)
    SIG = tollvex(nss, lengths{i, 1}, lengths{i, 2}, TF0, TAF1, TAF2, dx);
    expect_equal(size(SIG), [lengths{i, 3} 1], ['signal size for ' lengths{i, 4}]);
    expect_equal(double(single(SIG)), SIG, 'single-precision samples');
  end

  % A signal longer than the first buffer keeps every sample.
  long = vowel_tracks(1250);
  SIG = tollvex(long{:});
  expect_equal(size(SIG), [12501 1], 'signal size of 1.25 s');
  assert(all(isfinite(SIG)), 'samples that are not finite');
  for block = [9001 10001 11001]
    assert(any(SIG(block:block + 999) ~= 0), 'silent samples from %d', block);
  end

  % Two identical calls in one session differ by their noise only; a fresh
  % load repeats the first.
  clear tollvex;
  inputs = vowel_tracks(200);
  first = tollvex(inputs{:});
  second = tollvex(inputs{:});
  assert(~isequal(first, second), 'the noise did not carry over to the second call');
  expect_equal(size(second), size(first), 'size of the second call');
  assert(max(abs(second - first)) < 0.1 * max(abs(first)), ...
         'the second call differs by more than its noise');
  clear tollvex;
  again = tollvex(inputs{:});
  expect_equal(again, first, 'the first call after clear tollvex');

  % The voiced tube radiates a signal with its strongest low resonance near 500 Hz.
  steady = first(801:2000);
  spectrum = abs(fft(steady .* hanning(numel(steady))));
  frequencies = (0:numel(steady) - 1)' * 10000 / numel(steady);
  band = frequencies > 250 & frequencies < 1000;
  [~, peak] = max(spectrum .* band);
  assert(abs(frequencies(peak) - 500) < 120, 'first resonance at %g Hz', frequencies(peak));
end
