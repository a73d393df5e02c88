# F1-F3 of a sound every 5 ms, by Burg LPC with five formants below the
# given ceiling, a 25 ms window and pre-emphasis from 50 Hz; one line per
# frame: time (s), F1, F2, F3 (Hz, undefined where none is found).
# Arguments: the sound file, the formant ceiling (Hz).
form Track formants
  sentence file
  real ceiling 5000
endform
Read from file: file$
To Formant (burg): 0.005, 5, ceiling, 0.025, 50
frames = Get number of frames
for frame to frames
  time = Get time from frame number: frame
  f1 = Get value at time: 1, time, "hertz", "linear"
  f2 = Get value at time: 2, time, "hertz", "linear"
  f3 = Get value at time: 3, time, "hertz", "linear"
  appendInfoLine: fixed$(time, 4), " ", f1, " ", f2, " ", f3
endfor
