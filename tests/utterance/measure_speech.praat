# Pitch frames of a sound, then the mean formants of a stretch of it.
# Arguments: the sound file, the start and end (s) of the formant stretch.
form Measure a sound
  sentence file
  real start 0
  real end 0
endform
sound = Read from file: file$
pitch = To Pitch (cc): 0.005, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 300
frames = Get number of frames
for frame to frames
  time = Get time from frame number: frame
  f0 = Get value in frame: frame, "Hertz"
  appendInfoLine: "pitch ", fixed$(time, 4), " ", f0
endfor
if end > start
  selectObject: sound
  formant = To Formant (burg): 0, 5, 5000, 0.025, 50
  for number to 3
    value = Get mean: number, start, end, "hertz"
    appendInfoLine: "formant ", number, " ", value
  endfor
endif
