# F0, F1-F4 with bandwidths and intensity of a sound at the centres of
# 10 ms frames, (k + 1/2) x 10 ms, as Praat measures them with its usual
# settings for speech. Arguments: the sound file, the frame count, the
# formant ceiling (Hz). Writes one line per frame: the time, F0 (Hz,
# "--undefined--" where unvoiced), F1-F4 and B1-B4 (Hz) and the intensity
# (dB).
form Tracks of a sound
  sentence file
  natural frames 1
  real ceiling 5000
endform
sound = Read from file: file$
pitch = To Pitch: 0.01, 75, 600
selectObject: sound
formant = To Formant (burg): 0.01, 5, ceiling, 0.025, 50
selectObject: sound
intensity = To Intensity: 100, 0.01, "yes"
for k to frames
  t = (k - 0.5) * 0.01
  selectObject: pitch
  f0 = Get value at time: t, "Hertz", "linear"
  line$ = fixed$ (t, 3) + " " + string$ (f0)
  selectObject: formant
  for i to 4
    value = Get value at time: i, t, "hertz", "linear"
    line$ = line$ + " " + string$ (value)
  endfor
  for i to 4
    value = Get bandwidth at time: i, t, "hertz", "linear"
    line$ = line$ + " " + string$ (value)
  endfor
  selectObject: intensity
  value = Get value at time: t, "cubic"
  line$ = line$ + " " + string$ (value)
  appendInfoLine: line$
endfor
