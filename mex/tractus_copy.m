%TRACTUS_COPY The copy of a recording: its speaker, articulation and voice, spoken again.
%   SIG = TRACTUS_COPY(X, FS) copies the recording X (a real vector of
%   samples, mono, full scale +-1; double or single) at FS Hz, as
%   `tractus copy` does: the speaker (male, female or child) and the size
%   of the talker's tract are found from the recording, the articulatory
%   parameters of every voiced frame are fitted to its formants, an
%   unvoiced frame narrows the tract where its noise's spectrum says and
%   opens the glottis, a silent frame closes it, and F0 and level follow
%   the recording's. SIG is the copy's sound, a column scaled so that its
%   peak is 0.9, as `tractus copy -o` writes it. The recording may have
%   any rate from 8000 to 96000 Hz and last 0.05 s to 10 minutes.
%
%   [SIG, RATE, SCORE, FRAMES, INFO] = TRACTUS_COPY(...) also returns
%     RATE    the rate of SIG, Hz: FS where the synthesis offers it (10000,
%             16000, 22050, 44100, 48000), else the nearest of those
%     SCORE   the score of the copy in the form of a score file, as
%             TRACTUS_SAY returns one; TRACTUS_SYNTHESISE(SCORE, 'rate',
%             RATE) sounds it, and jsonencode writes it for `tractus synth`
%     FRAMES  the frame table of `tractus copy --tracks`, one row per 10 ms
%             frame: a column per field (time_s, f0_hz, intensity_db,
%             noise_centroid_hz, F1_hz..F4_hz, copy_F1_hz..copy_F3_hz, the
%             seven parameters jaw .. larynx_height, constriction_cm,
%             TAg0_cm2, TAgP_cm2; NaN where a frame has no value) and
%             label, a cell column of 'voiced', 'unvoiced' and 'silence'
%     INFO    a struct of speaker, size (the talker's, relative to the
%             adult male's), model_size, duration (s) and warnings (a cell
%             column of sentences, each also issued as the warning
%             tractus:copyWarning)
%
%   TRACTUS_COPY(X, FS, NAME, VALUE, ...) takes the options of
%   `tractus copy` by the same names (in any letter case):
%     'speaker'   'auto' (the default), 'male', 'female' or 'child'
%     'sections'  tube sections of the score, 1 to 40 (17)
%     'threads'   threads of the size fit, 0 for one per core (the default)
%
%   The data are read from data/ in the current folder, or else beside this
%   function, with the models of every size in data/sizes. The same
%   recording and options give the same copy. Ctrl-C ends the copy with
%   tractus:interrupted. A bad argument ends the call with
%   tractus:badArgument; a recording that the copy refuses (its rate or
%   length out of range, a sample that is not finite, silence only, nothing
%   voiced) with tractus:copyRefused and the core's reason; a data file
%   that cannot be read with tractus:copyFailed. A clipped recording is
%   copied with a warning.
%
%   Example:
%     [x, fs] = audioread('speech.wav');
%     [sig, rate, score, frames, info] = tractus_copy(mean(x, 2), fs);
%     sound(sig, rate)
%     plot(frames.time_s, [frames.F1_hz frames.copy_F1_hz])
%
%   See also TRACTUS_SAY, TRACTUS_SYNTHESISE, TRACTUS_FIT.
