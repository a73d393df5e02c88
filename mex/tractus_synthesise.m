%TRACTUS_SYNTHESISE Speech from a score of control tracks.
%   [SIGNAL, RATE] = TRACTUS_SYNTHESISE(SCORE) synthesises SCORE and returns
%   the sound as a column, the radiated pressure as the synthesis gives it
%   (scale it before playing), and its rate, 10000 Hz: the samples that
%   `tractus synth SCORE.json --raw --format float` writes. SCORE is a
%   struct with the fields of the command line's JSON score, as
%   TRACTUS_SAY returns it and jsondecode reads a score file:
%     nss             number of tube sections, 1 to 40
%     dx              length of every section, cm
%     TAg0            N x 3 breakpoints [time_ms, area_cm2, kind] of the
%                     slow glottal area
%     TAgP            N x 3 breakpoints [time_ms, peak_area_cm2, kind] of
%                     the glottal pulses
%     TF0             N x 3 breakpoints [time_ms, f0_hz, kind]
%     area_functions  struct array (or cell array of structs), one element
%                     per area function, with the fields time_ms, kind,
%                     areas (a row or column of nss values, cm^2, glottis
%                     first) and, optional, noise_offset (-1 keeps the
%                     offset in force)
%     velum           optional N x 3 breakpoints [time_ms, area_cm2, kind]
%                     of the velopharyngeal port; where it opens, the nasal
%                     tract of data/area/Nt.are joins the tract
%     description     optional text, ignored
%   SCORE may also be the name of a JSON score file (.json), as
%   `tractus say --score-out` writes one, read as every front end reads a
%   score: a regular file of at most 64 MB (a FIFO or a device is refused
%   at once). Kinds: 0 step, 1 straight line, 2 half cosine.
%
%   [SIGNAL, RATE] = TRACTUS_SYNTHESISE(SCORE, NAME, VALUE, ...) takes the
%   options
%     'rate'     10000 (the default), 16000, 22050, 44100 or 48000 Hz; the
%                synthesis runs at it natively
%     'speaker'  'male' (the default), 'female' or 'child': whose nasal
%                tract an open velum couples, as `tractus synth --speaker`
%
%   The score is read by the same reader as the command line's score
%   files: a missing, unknown or malformed field ends the call with the
%   error tractus:badArgument naming its place in the score as a score file
%   counts it, from 0 ("TAg0[2]: expected [time_ms, value, kind]",
%   "area_functions[1].areas: holds 5 areas; nss is 17"); a score the
%   synthesis refuses with tractus:synthesisFailed, naming the column and
%   its place ("TAg0 column 3: ... (TAg0 column 3 is TAg0[2] of the
%   score)").
%
%   A score holds all that makes a speaker but the nose: dx sets the length
%   of the tract, the area functions, glottal areas and F0 are the
%   speaker's. The score of TRACTUS_SAY(..., 'speaker', S) or of
%   `tractus say --speaker S --score-out` sounds as that speaker, and with
%   'speaker', S its nasals too.
%   Every call synthesises on a fresh synthesiser, so the same score gives
%   the same signal; the nasal tract is read once per session.
%
%   Example: 300 ms of a neutral vowel
%     s = struct('nss', 17, 'dx', 17.5 / 17, ...
%                'TAg0', [0 0 1; 300 0 1], 'TAgP', [0 0.2 1; 300 0.2 1], ...
%                'TF0', [0 120 1; 300 100 1], ...
%                'area_functions', struct('time_ms', {0, 300}, 'kind', {1, 1}, ...
%                                         'areas', {3 * ones(1, 17), 3 * ones(1, 17)}));
%     [signal, rate] = tractus_synthesise(s);
%     sound(signal / max(abs(signal)), rate)
%
%   See also TOLLVEX, TRACTUS_SAY, TRACTUS_ANALYSE.
