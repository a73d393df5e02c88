%TRACTUS_FIT_FORMANTS Articulatory parameters fitted to F1-F3 (the bare call).
%   FIT = TRACTUS_FIT_FORMANTS(TARGETS, TRACTCFG, PHYCONS, NASAL_AREA) finds
%   the seven articulatory parameters whose first three formants come
%   closest to TARGETS (3 values, Hz, ascending) on a log-frequency scale,
%   with the switches TRACTCFG and the constants PHYCONS of Zandrel and the
%   velopharyngeal coupling area NASAL_AREA (cm^2). The search is
%   deterministic. The data files are read as Zandrel reads them: from the
%   current folder first, then from beside this function; so is the speaker
%   size of data/speaker.json, which scales the length and areas of a
%   plausible tract (run it inside data/speakers/<name> for that speaker).
%
%   FIT = TRACTUS_FIT_FORMANTS(..., STARTS) searches from STARTS starting
%   points, a whole number from 1 to 1000 (default 8), each with the
%   analyses of a default start. Ctrl-C ends a fit with the error
%   "interrupted", and the session goes on.
%
%   FIT is a struct: parameters (1x7, standard deviations), targets,
%   reached (Hz, NaN where fewer formants were found), relative_error,
%   cost, evaluations, length (cm), smallest_area and largest_area (cm^2)
%   of the fitted tract, and plausible (true when the shape is that of a
%   real tract).
%
%   Most users want TRACTUS_FIT, which names the parameters, takes options
%   by name and warns when a fit is poor.
%
%   See also TRACTUS_FIT, ZANDREL.
