%TRACTUS_TUBE_ANALYSIS Transfer function and formants of any tube (the bare call).
%   R = TRACTUS_TUBE_ANALYSIS(AREAS, LENGTHS, TRACTCFG, PHYCONS, NASAL_AREA,
%   COUPLING_SECTION, GRID) analyses a tube of 1 to 200 sections: AREAS and
%   LENGTHS (cm^2 and cm, glottis first, the same count), the switches
%   TRACTCFG and the constants PHYCONS of Zandrel, the velopharyngeal
%   coupling area NASAL_AREA (cm^2) and the sections from the glottis to the
%   coupling point COUPLING_SECTION, and the frequencies GRID (Hz, may be
%   empty) at which to report the transfer function as well. The data files
%   (the nasal tract, the radiation table) are read as Zandrel reads them,
%   and only where the switches need them.
%
%   R is a struct of columns: frequencies, levels and phases of the scan,
%   grid_frequencies, grid_levels and grid_phases, and formants, bandwidths
%   and amplitudes.
%
%   A value the core's input policy refuses ends the call with
%   tractus:badArgument; a data file that cannot be used with
%   tractus:analysisFailed.
%
%   Most users want TRACTUS_ANALYSE_TUBE, which takes options by name.
%
%   See also TRACTUS_ANALYSE_TUBE, ZANDREL.
