%TRACTUS_SAY Speech from a phoneme string or English text.
%   SIG = TRACTUS_SAY(PHONEMES) speaks PHONEMES, ARPAbet symbols apart by
%   spaces: the vowels IY IH EH AE AA AO UH UW AH ER, the diphthongs AY AW
%   OY EY OW, the stops P B T D K G, the fricatives F V TH DH S Z SH ZH HH,
%   the affricates CH JH, the approximants W Y L R, the nasals M N NG and
%   the pause _ (or SIL). A stress digit lengthens a vowel (AH0, OW1; 1 also
%   raises its F0), a ~ nasalises a vowel (AA~, AY1~), and SYMBOL:MS gives a
%   phoneme its duration, 10 to 10000 ms (AA:300). Preset names ('neutral')
%   are held vowels. SIG is a column at 22050 Hz (or the 'rate' asked
%   for), scaled so that its peak is 0.9, as `tractus say` writes it, and
%   ending in 80 ms of silence in which the last sound dies away.
%
%   SIG = TRACTUS_SAY('text', TEXT) speaks English text (UTF-8, at most
%   16384 bytes): words looked up in the pronouncing dictionary (or given
%   phones by the letter-to-sound rules), numbers and abbreviations read
%   out, punctuation made phrase boundaries, and the stress, phrasing and
%   intonation of its prosody (a question rises, a statement falls), as
%   `tractus say --text` speaks it. PHONEMES may stand before it empty:
%   TRACTUS_SAY('', 'text', TEXT).
%
%   SIG = TRACTUS_SAY(PHONEMES, NAME, VALUE, ...) and
%   SIG = TRACTUS_SAY(NAME, VALUE, ...) take the options of `tractus say`
%   by the same names (in any letter case):
%     'phonemes'       PHONEMES by name
%     'text'           English text instead of phonemes (not both)
%     'speaker'        'male' (the default), 'female' or 'child': the
%                      speaker's model and presets, read from
%                      data/speakers/<name>, its F0 declination (female 210
%                      to 175 Hz, child 240 to 200 Hz) and glottal areas
%                      (the male's times the square of its vocal fold
%                      length, 0.62 female, 0.5 child)
%     'voice'          'modal' (the default), 'breathy', 'pressed' or 'whisper'
%     'f0'             F0 breakpoints, the N x 2 matrix [0 120; 400 140;
%                      900 90] of [ms Hz] rows or the text
%                      '0:120,400:140,900:90'; 40 to 1000 Hz, times rising
%                      by at least 1 ms. The default is the speaker's
%                      declination (male 120 to 100 Hz), of a text its
%                      prosody's contour.
%     'tempo'          0.25 to 4 (1): 2 speaks twice as fast; given
%                      durations are kept
%     'rate'           10000, 16000, 22050 (the default), 44100 or 48000 Hz;
%                      the synthesis runs at it natively
%     'sections'       tube sections of the synthesis, a whole number 1 to
%                      40 (17)
%     'vowel_ms'       time per vowel without stress digit, 20 to 10000 ms
%                      (default: data/phonemes.json's); phonemes only, since
%                      a text's prosody times its vowels
%     'transition_ms'  the change from one vowel to the next, at least 1 ms
%                      and at most half the time per vowel
%     'raw'            false (the default), or true for the radiated
%                      pressure as the synthesis gives it, not scaled
%
%   [SIG, SCORE, SEGMENTS] = TRACTUS_SAY(...) also returns the score in the
%   form of a score file: a struct of description, nss, dx, the tracks
%   TAg0, TAgP and TF0 (N x 3, one row [time_ms, value, kind] per
%   breakpoint), velum (only when the port opens) and area_functions (a
%   struct array of time_ms, kind, noise_offset and areas).
%   TRACTUS_SYNTHESISE(SCORE, 'rate', RATE), RATE the rate of SIG (22050
%   unless asked; TRACTUS_SYNTHESISE's own is 10000 Hz), sounds it again to
%   the raw signal, and jsonencode writes it for `tractus synth`.
%   SEGMENTS is a 1 x N struct array, one per phoneme, pauses too, with the
%   fields phone (ARPAbet with its stress digit, 'OW1'; '_' for a pause),
%   start_ms and end_ms (on the signal's clock), release_ms (where a
%   stop's or affricate's closure ends and its release begins; NaN for
%   other phonemes), word (as said: 'hello'; of phonemes, the run between
%   pauses, 'HH AH0 L OW1'; '' for a pause) and word_number (from 1; 0 for
%   a pause), as `tractus say --labels` writes them.
%
%   The phonemes and presets are read from data/ in the current folder, or
%   else beside this function, once per session and speaker; the
%   pronouncing dictionary, the letter-to-sound rules and the prosody at
%   the first text, once per session for every speaker. Every call
%   synthesises on a fresh synthesiser, so the same call gives the same
%   signal; Ctrl-C ends the synthesis with tractus:interrupted. A bad
%   argument or option ends the call with tractus:badArgument and the
%   core's message; an analysis or synthesis that refuses with
%   tractus:analysisFailed or tractus:synthesisFailed; a data file that
%   cannot be read with tractus:sayFailed. A refused text ends the call
%   with tractus:text:<problem>, the problem being empty, too_long,
%   invalid_utf8, control_character, unknown_character, word_too_long or
%   number_too_long, and the message naming the character (from 1).
%
%   Example:
%     sig = tractus_say('HH AH0 L OW1', 'f0', [0 110; 300 130]);
%     sound(sig, 22050)
%     [child, score] = tractus_say('AA IY UW', 'speaker', 'child', 'rate', 22050);
%     raw = tractus_synthesise(score, 'rate', 22050);
%     [hw, ~, segments] = tractus_say('text', 'Hello, world.');
%     strjoin({segments.phone}, ' ')   % HH AH0 L OW1 _ W ER1 L D
%
%   See also TRACTUS_SYNTHESISE, TOLLVEX, ZANDREL, TRACTUS_PRESET.
