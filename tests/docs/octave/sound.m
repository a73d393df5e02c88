function sound(y, fs, varargin)
  % SOUND  Stands in for Octave's sound where a run has no sound device (the
  % docs test): what a block plays goes to played_1.wav, played_2.wav, ...
  % in the current folder, peak scaled to 0.9, so that it can be measured.
  persistent count;
  if isempty(count)
    count = 0;
  end
  if nargin < 2
    fs = 8000;
  end
  count = count + 1;
  peak = max(abs(y(:)));
  if peak > 0
    y = 0.9 * y / peak;
  end
  audiowrite(sprintf('played_%d.wav', count), y, fs);
end
