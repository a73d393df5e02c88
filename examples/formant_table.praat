# The formant track of a sound as the table `tractus fit --track` reads:
# Praat's Burg formants every 10 ms (Sound > To Formant (burg)), written by
# Formant > Down to Table with its default columns (time(s), nformants,
# F1(Hz), B1(Hz), ...) and saved tab-separated.
#
#   praat --run examples/formant_table.praat "$PWD/sound.wav" "$PWD/formants.txt" 5000
#
# Praat reads a relative path from the script's own folder, so give the
# files with absolute paths. The last argument is the formant ceiling:
# 5000 Hz for a man, 5500 Hz for a woman, 8000 Hz for a child.
form Formant table of a sound
  sentence sound
  sentence table
  real ceiling 5000
endform
Read from file: sound$
To Formant (burg): 0.01, 5, ceiling, 0.025, 50
Down to Table: "no", "yes", 6, "no", 3, "yes", 3, "yes"
Save as tab-separated file: table$
