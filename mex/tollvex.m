%TOLLVEX Speech synthesis with an electrical-analogue vocal-tract network.
%   SIG = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)
%
%   Turns breakpoint control tracks into one glottal area and one area
%   function per output sample, steps a network of lungs, glottis, tract
%   with yielding walls, turbulence noise and lip radiation at 30000 Hz, and
%   returns the radiated sound decimated to 10000 Hz.
%
%   Inputs (real double matrices):
%     nss   1 x 1: number of tube sections, 1 to 40 (truncated toward zero).
%     TAg0  3 x N: slowly varying glottal area: time (ms), area (cm^2), kind.
%     TAgP  3 x N: glottal pulse amplitude: time (ms), peak area (cm^2), kind.
%     TF0   3 x N: fundamental frequency: time (ms), F0 (Hz), kind.
%     TAF1  3 x M: area-function timing: time (ms), kind, noise offset (the
%           number of sections downstream of the narrowest section where
%           the turbulence noise enters; a negative value keeps the offset
%           in force, which also carries over from the previous call).
%     TAF2  nss x M: the section areas (cm^2) of each area function, one per
%           column of TAF1, glottis first. Areas below 0.001 cm^2 are held
%           at 0.001.
%     dx    the length of every section (cm); the tract is nss*dx long.
%   Each column of a track is a breakpoint. Its kind says how the track
%   moves from the previous breakpoint to this one: 1 along a straight
%   line, 2 along a half cosine; with kind 0 a scalar track is 0 during the
%   segment and the area function stays as it was. The kind of the first
%   column of a scalar track is not used. Breakpoint times must fall on
%   increasing samples (at least 0.1 ms apart). A scalar track whose first
%   breakpoint lies after 0 ms is 0 until then; an area track whose first
%   column has kind 1 or 2 holds that column from the start.
%   F0 starts a glottal pulse every 1/F0 seconds while TF0 is in a segment
%   of kind 1 or 2.
%
%   Output:
%     SIG   K x 1 sound at 10000 Hz, in the model's pressure units (the
%           scaled time derivative of the flow at the lips); scale it before
%           playing. It ends at the later of the last breakpoints of TAg0
%           and TAgP: a last breakpoint at 500 ms gives 5001 samples.
%
%   The noise generators carry over from call to call, so two identical
%   calls give slightly different signals; 'clear tollvex' starts afresh.
%
%   Errors. A wrong number of inputs or outputs prints the calling syntax,
%   and any input the network cannot take (nss outside 1..40, a track
%   without 3 rows or without columns where one is needed, too few areas in
%   TAF2, an empty dx, times that are negative, not finite or do not
%   increase, a class other than real double) ends the call with "tollvex
%   argument checking failed."; nothing else changes. A call whose signal
%   would not be finite (a dx far too large, for one) ends with "the
%   synthesis became unstable at t = ... ms; check dx and the areas", and
%   Ctrl-C ends a long call with "interrupted"; the noise state then stays
%   as it was before the call.
%
%   Example: 500 ms of a neutral vowel, F0 falling from 120 to 100 Hz, the
%   glottis closed between its pulses (TAg0 0) as in tractus_say
%     t = [0 500];
%     SIG = tollvex(17, [t; 0 0; 0 1], [t; 0.2 0.2; 0 1], ...
%                   [t; 120 100; 0 1], [t; 1 1; 1 -1], 3*ones(17,2), 17.5/17);
%     sound(SIG/max(abs(SIG)), 10000)
%
%   See also ZANDREL, TRACTUS_PRESET.
