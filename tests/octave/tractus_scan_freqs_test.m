function tractus_scan_freqs_test()
%TRACTUS_SCAN_FREQS_TEST The rebuilt scan puts every formant on a peak of
%   the levels, with the formant's amplitude, for open, closed and nasal
%   shapes, and starts at 40 Hz and ends within the last coarse step of 5 kHz.
  [tractcfg, phycons] = neutral_inputs();
  shapes = {[0 0 0 0 0 0 0 0], tractcfg; ...
            [2 2 -1 0 1 0 0 0], tractcfg; ...
            [-1 -2.5 1.5 0 0 -1 0 0], [1 0 0 0]; ...
            [-0.5 1.5 2 0 -2 2 -1 0.4], [1 1 1 0]};
  for s = 1:rows(shapes)
    evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(shapes{s, 2}, phycons, shapes{s, 1});');
    f = tractus_scan_freqs(TransF);
    expect_equal(size(f), size(TransF), 'size of the frequencies');
    expect_equal(f(1), 40, 'first frequency');
    if ~(f(end) <= 5000 && f(end) > 4960)
      error('shape %d: the scan ends at %g Hz', s, f(end));
    end
    if isempty(Fmts)
      error('shape %d: no formants', s);
    end
    for k = 1:numel(Fmts)
      i = find(f == Fmts(k));
      if numel(i) ~= 1
        error('shape %d: formant %d (%g Hz) is not a scan point', s, k, Fmts(k));
      end
      expect_equal(TransF(i), Ampl(k), sprintf('shape %d: level at formant %d', s, k));
      if ~(TransF(i - 1) < TransF(i) && TransF(i) >= TransF(i + 1))
        error('shape %d: formant %d is not on a peak', s, k);
      end
    end
  end
end
