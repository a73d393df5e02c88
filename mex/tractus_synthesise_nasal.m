%TRACTUS_SYNTHESISE_NASAL Speech synthesis with the nasal branch.
%   SIG = tractus_synthesise_nasal(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx,velum)
%
%   The synthesis of TOLLVEX, with the velopharyngeal port opened by VELUM,
%   a 3 x N matrix of breakpoints like TAg0: time (ms), port area (cm^2, at
%   least 0), kind. Where the port is open the nasal tract of
%   data/area/Nt.are (of the current folder, or else beside this function)
%   joins the tract behind 9 of 17 sections (in proportion for other
%   counts) and radiates at the nostrils, its sound added to the lips'. A
%   VELUM that never opens the port (zeros(3, 0) or areas of 0) gives the
%   signal of TOLLVEX. SIG is the sound at 10000 Hz, K x 1.
%
%   Every call synthesises on a fresh synthesiser, so the same call gives
%   the same signal (the first TOLLVEX call of a session gives the same as
%   a call whose port stays closed). A refused call ends with the reason,
%   for example 'velum column 2: ...' for a breakpoint the synthesis
%   refuses.
%
%   TRACTUS_SYNTHESISE calls this function for a score with a velum track.
%
%   See also TOLLVEX, TRACTUS_SYNTHESISE, TRACTUS_SAY.
