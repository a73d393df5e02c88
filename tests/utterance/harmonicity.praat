# The mean harmonics-to-noise ratio (dB) of a stretch of a sound: Praat's
# cross-correlation harmonicity in 10 ms steps, from 75 Hz, one period per
# window, and no frame taken as silence (a quiet stretch is measured too).
# Arguments: the sound file, the start and end (s) of the stretch.
form Measure harmonicity
  sentence file
  real start 0
  real end 0
endform
Read from file: file$
To Harmonicity (cc): 0.01, 75, 0, 1
value = Get mean: start, end
appendInfoLine: value
