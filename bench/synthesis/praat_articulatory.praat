# One second of a voiced vowel from Praat's articulatory synthesiser (a
# Speaker and an Artword, To Sound at 22050 Hz with Praat's default
# oversampling of 25), timed around the synthesis alone. Praat's tube model
# has 89 tubes (tube numbers above 89 are refused). Prints the time in
# seconds and the time per tube per step in nanoseconds.
form Time
  positive Oversampling 25
endform
speaker = Create Speaker: "speaker", "Female", "2"
artword = Create Artword: "vowel", 1.0
Set target: 0.0, 0.5, "Interarytenoid"
Set target: 1.0, 0.5, "Interarytenoid"
Set target: 0.0, 0.1, "Lungs"
Set target: 0.1, 0.0, "Lungs"
Set target: 0.0, 0.4, "Hyoglossus"
Set target: 1.0, 0.4, "Hyoglossus"
selectObject: speaker, artword
stopwatch
To Sound: 22050, oversampling, 0, 0, 0, 0, 0, 0, 0, 0, 0
seconds = stopwatch
steps = 22050 * oversampling
writeInfoLine: fixed$ (seconds, 4), " ", fixed$ (seconds / (steps * 89) * 1e9, 2)
