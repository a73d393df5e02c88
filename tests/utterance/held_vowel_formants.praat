# The median F1-F3 of a stretch of a sound, by Burg LPC with five formants
# below the given ceiling, a 25 ms window and pre-emphasis from 50 Hz.
# Arguments: the sound file, the start and end (s) of the stretch, the
# formant ceiling (Hz).
form Measure a held vowel
  sentence file
  real start 0
  real end 0
  real ceiling 5000
endform
Read from file: file$
To Formant (burg): 0, 5, ceiling, 0.025, 50
for number to 3
  value = Get quantile: number, start, end, "hertz", 0.5
  appendInfoLine: "formant ", number, " ", value
endfor
