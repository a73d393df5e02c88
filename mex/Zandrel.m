%ZANDREL Acoustic analysis of the vocal tract drawn by an articulatory model.
%   [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)
%
%   Draws the mid-sagittal outline of the vocal tract from seven articulatory
%   parameters, turns it into an area function of 17 tube sections, adds the
%   nasal tract, evaluates the volume-velocity transfer function from 40 to
%   5000 Hz and returns the formants with their bandwidths and amplitudes.
%   The inputs are echoed on the console.
%
%   Inputs (real double matrices of any shape; elements read column-wise):
%     tractcfg  4 elements: radiation load (0 ideal open end, 1 piston
%               formula, 2 table), yielding walls (1 on), nasal branch (1 on),
%               glottal boundary switch (no effect).
%     phycons   5 elements: air density (g/cm^3), sound velocity (cm/s),
%               wall resistance, wall mass, wall compliance.
%               Typical: [0.00114 35000 1600 1.5 300000].
%     p3cfg     8 elements: the articulatory parameters 1..7 (jaw, tongue
%               body, tongue shape, tongue tip, lip height, lip protrusion,
%               larynx height; in standard deviations, 0 is neutral) and the
%               velopharyngeal coupling area (cm^2).
%
%   Outputs:
%     AreaF     2 x 17: section areas (cm^2, row 1) and lengths (cm, row 2),
%               glottis first.
%     TransF    levels of the transfer function (dB) at the scan points.
%     Fmts      formant frequencies (Hz), at most 8.
%     BW        formant bandwidths (Hz).
%     Ampl      formant amplitudes (dB).
%     pdat1     4 x 29 outline points in model units: inner x, inner y,
%               outer x, outer y; unused columns are zero.
%     pdat2     1 x 2: lip half-width and half-height, model units.
%
%   The data files data/specdata/trelm_spec.dat, data/area/Nt.are and
%   data/specdata/rad_imp.dat are read from the current folder, or else from
%   the folder that holds this function.
%
%   Example:
%     [AreaF,TransF,Fmts,BW,Ampl] = Zandrel([1 1 0 0], ...
%         [0.00114 35000 1600 1.5 300000], [0 0 0 0 0 0 0 0]);
%
%   See also TOLLVEX.
