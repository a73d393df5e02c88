# A sound and its TextGrid as Praat reads them: every tier with its
# intervals or points, then the pitch frames of the sound.
# Arguments: the sound file, the TextGrid file.
form Read labels
  sentence sound_file
  sentence grid_file
endform
sound = Read from file: sound_file$
grid = Read from file: grid_file$
selectObject: grid
tiers = Get number of tiers
for tier to tiers
  name$ = Get tier name: tier
  interval_tier = Is interval tier: tier
  if interval_tier
    count = Get number of intervals: tier
    appendInfoLine: "tier ", tier, " ", name$, " intervals ", count
    for i to count
      start = Get start time of interval: tier, i
      end = Get end time of interval: tier, i
      label$ = Get label of interval: tier, i
      appendInfoLine: "interval ", tier, " ", fixed$(start, 6), " ", fixed$(end, 6), " ", label$
    endfor
  else
    count = Get number of points: tier
    appendInfoLine: "tier ", tier, " ", name$, " points ", count
    for i to count
      time = Get time of point: tier, i
      label$ = Get label of point: tier, i
      appendInfoLine: "point ", tier, " ", fixed$(time, 6), " ", label$
    endfor
  endif
endfor
selectObject: sound
duration = Get total duration
appendInfoLine: "duration ", fixed$(duration, 6)
pitch = To Pitch (cc): 0.005, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
frames = Get number of frames
for frame to frames
  time = Get time from frame number: frame
  f0 = Get value in frame: frame, "Hertz"
  appendInfoLine: "pitch ", fixed$(time, 4), " ", f0
endfor
