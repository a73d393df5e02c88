function frequencies = tractus_scan_freqs(TransF)
%TRACTUS_SCAN_FREQS Frequencies (Hz) of the scan points of Zandrel's TransF.
%   F = TRACTUS_SCAN_FREQS(TRANSF) returns a vector of the size of TRANSF
%   holding the frequency of each level, so that plot(F, TRANSF) draws the
%   transfer function.
%
%   Zandrel returns the levels of its scan but not their frequencies, which
%   follow from the levels: 40, 80 and 120 Hz, then a step that shrinks by
%   8 Hz (to 0.5 Hz at the least) where the level changed by more than 1 dB
%   since the point before and grows by 8 Hz (to 40 Hz at the most)
%   elsewhere, all in single precision. The scan judged the change from the
%   unrounded level, so a change of almost exactly 1 dB may come out
%   differently here; for a plot that does not matter.
%
%   Example:
%     evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel([1 1 0 0], [0.00114 35000 1600 1.5 300000], tractus_preset(''AA''));');
%     plot(tractus_scan_freqs(TransF), TransF, Fmts, Ampl, 'v');
%
%   See also ZANDREL.
  frequencies = zeros(size(TransF));
  f = single(40);
  step = single(40);
  for i = 1:numel(TransF)
    frequencies(i) = f;
    if i >= 3
      if abs(TransF(i) - TransF(i - 1)) > 1
        step = max(step - 8, single(0.5));
      else
        step = min(step + 8, single(40));
      end
    end
    f = single(f + step);
  end
end
