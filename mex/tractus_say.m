%TRACTUS_SAY Speech from a phoneme string.
%   SIG = TRACTUS_SAY(TEXT) speaks TEXT, ARPAbet phonemes apart by spaces:
%   the vowels IY IH EH AE AA AO UH UW AH ER, the diphthongs AY AW OY EY
%   OW, the stops P B T D K G, the fricatives F V TH DH S Z SH ZH HH, the
%   affricates CH JH, the approximants W Y L R, the nasals M N NG and the
%   pause _ (or SIL). A stress digit lengthens a vowel (AH0, OW1; 1 also
%   raises its F0), a ~ nasalises a vowel (AA~, AY1~), and SYMBOL:MS gives
%   a phoneme its duration in ms (AA:300). Preset names ('neutral') are
%   held vowels. SIG is the signal at 10000 Hz, K x 1.
%
%   SIG = TRACTUS_SAY(TEXT, NAME, VALUE, ...) sets
%     'voice'     'modal' (the default), 'breathy' or 'pressed'
%     'f0'        F0 breakpoints, '0:120,400:140,900:90' (ms:Hz) or the
%                 N x 2 matrix [0 120; 400 140; 900 90]; 40 to 1000 Hz.
%                 The default is a declination from data/phonemes.json.
%     'tempo'     2 speaks twice as fast; given durations are kept
%     'sections'  tube sections of the synthesis, 1 to 40 (17)
%     'speaker'   'male' (the default), 'female' or 'child': the speaker's
%                 model and presets, read from data/speakers/<name>, its
%                 F0 declination (female 210 to 175 Hz, child 240 to 200
%                 Hz) and glottal areas (the male's times the square of its
%                 vocal fold length, 0.62 female, 0.5 child)
%
%   [SIG, SCORE] = TRACTUS_SAY(...) also returns the score, a struct of the
%   seven TOLLVEX inputs nss, TAg0, TAgP, TF0, TAF1, TAF2 and dx, and the
%   velum track velum (3 x N; 3 x 0 when the port stays closed), which
%   TRACTUS_SYNTHESISE_NASAL takes as its eighth input.
%
%   The phonemes and presets are read from data/ in the current folder, or
%   else beside this function, once per session and speaker. Every call
%   synthesises on a fresh synthesiser, so the same call gives the same
%   signal. An unknown speaker, or a speaker that is not text, ends the
%   call with the error tractus:badArgument and the list of speakers.
%
%   Example:
%     sig = tractus_say('HH AH0 L OW1', 'f0', '0:110,300:130');
%     sound(sig / max(abs(sig)), 10000)
%     child = tractus_say('AA IY UW', 'speaker', 'child');
%
%   See also TOLLVEX, TRACTUS_SYNTHESISE_NASAL, ZANDREL, TRACTUS_PRESET.
