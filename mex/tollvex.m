%TOLLVEX Speech synthesis with an electrical-analogue vocal-tract network.
%   SIG = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)
%
%   Turns breakpoint control tracks into one glottal area and one area
%   function per output sample, steps a network of lungs, glottis, tract
%   with yielding walls, turbulence noise and lip radiation at 30000 Hz, and
%   returns the radiated sound pressure decimated to 10000 Hz.
%
%   Inputs (real double matrices):
%     nss   1 x 1: number of tube sections, 1 to 40.
%     TAg0  3 x N: slow glottal area track: time (ms), area (cm^2), kind.
%     TAgP  3 x N: glottal pulse amplitude track: time (ms), peak (cm^2), kind.
%     TF0   3 x N: fundamental frequency track: time (ms), F0 (Hz), kind.
%     TAF1  3 x M: area-function timing: time (ms), kind, noise offset
%           (sections downstream of the constriction; negative keeps the
%           offset in force).
%     TAF2  nss x M: the section areas (cm^2) of each area function, glottis
%           first.
%     dx    length of every section (cm).
%   Breakpoint times must increase by at least 0.1 ms from column to column.
%   Kinds: 0 step (value 0 during the segment), 1 linear, 2 half cosine.
%
%   Output:
%     SIG   K x 1 signal at 10000 Hz; it ends at the later of the last
%           breakpoints of TAg0 and TAgP.
%
%   The noise generators carry over from call to call, so two identical
%   calls give slightly different signals; 'clear tollvex' starts afresh.
%
%   Example: 500 ms of a neutral vowel
%     t = [0 500]; one = [1 1];
%     SIG = tollvex(17, [t; 0.05 0.05; 0 1], [t; 0.2 0.2; 0 1], ...
%                   [t; 120 100; 0 1], [0 500; 1 1; 1 1], 3*ones(17,2), 17.5/17);
%     sound(SIG/max(abs(SIG)), 10000)
%
%   See also ZANDREL.
