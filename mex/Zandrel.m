%ZANDREL Acoustic analysis of the vocal tract drawn by an articulatory model.
%   [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)
%
%   Draws the mid-sagittal outline of the vocal tract from seven articulatory
%   parameters, turns it into an area function of 17 tube sections, adds the
%   nasal tract when asked, evaluates the volume-velocity transfer function
%   of the tract from 40 to 5000 Hz and returns the formants with their
%   bandwidths and amplitudes. The inputs are echoed on the console (wrap the
%   call in evalc to keep it quiet).
%
%   Inputs (real double matrices of any shape; only the element count
%   matters and the elements are read column-wise):
%     tractcfg  4 elements, each truncated toward zero:
%               1 radiation load at the lips: 0 ideal open end, 1 piston
%                 formula, 2 table (data/specdata/rad_imp.dat); any other
%                 integer counts as 0;
%               2 yielding walls: 1 on, anything else off;
%               3 nasal branch: 1 on, anything else off;
%               4 glottal boundary switch: has no effect.
%     phycons   5 elements: air density (g/cm^3), sound velocity (cm/s),
%               wall resistance (dyn s/cm^3), wall mass (g/cm^2), wall
%               compliance (the model's wall parameter; larger is softer).
%               Typical: [0.00114 35000 1600 1.5 300000].
%     p3cfg     8 elements: the articulatory parameters 1..7, positive
%               toward: jaw open, tongue body back, tongue dorsum up,
%               tongue blade up with the tip drawn back, lips open, lips
%               protruded, larynx raised (in standard deviations, 0 is
%               neutral, the model is drawn for -3..3) and the velopharyngeal coupling
%               area (cm^2; used only with the nasal branch on, and cut back
%               to the area of section 10 when it is larger).
%   tractus_preset(name) returns the p3cfg of a named vowel.
%
%   Outputs (double; all seven must be asked for):
%     AreaF     2 x 17: section areas (cm^2, row 1) and lengths (cm, row 2),
%               glottis first. With the nasal branch on, the coupling area
%               is taken off section 10.
%     TransF    P x 1: level of the transfer function (dB, at least -40) at
%               each scan point. The scan runs from 40 Hz up to 5000 Hz at
%               most; its first points are 40, 80 and 120 Hz and its step
%               then shrinks by 8 Hz (down to 0.5 Hz) where the level
%               changed by more than 1 dB and grows by 8 Hz (up to 40 Hz)
%               elsewhere, so the frequencies follow from the levels.
%     Fmts      F x 1: formant frequencies (Hz, the peaks of the scan),
%               ascending, at most 8.
%     BW        F x 1: formant bandwidths (Hz, between the -3 dB points).
%     Ampl      F x 1: formant levels (dB).
%     pdat1     4 x 29 outline points in model units (one unit is 5.5 mm):
%               rows inner x, inner y, outer x, outer y, from the larynx to
%               the lips; unused columns are zero.
%     pdat2     1 x 2: lip half-width and half-height, in model units.
%
%   Data files. data/specdata/trelm_spec.dat (the articulatory model) and
%   data/area/Nt.are (the nasal tract) are read on every call, and
%   data/specdata/rad_imp.dat with the table radiation load. Each is looked
%   for in the current folder first, then beside this function.
%
%   Errors. A wrong number of inputs or outputs prints the calling syntax,
%   and any wrong input (an element count, or a class other than real
%   double) ends the call with "Zandrel argument checking failed.". A model
%   file that is missing or inconsistent ends it with the reader's message;
%   the session goes on and the next good call gives the right result.
%
%   Example: the formants of the neutral tract and of an open jaw
%     phycons = [0.00114 35000 1600 1.5 300000];
%     [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel([1 1 0 0], ...
%         phycons, [0 0 0 0 0 0 0 0]);
%     [AreaF,TransF,Fmts_open,BW,Ampl,pdat1,pdat2] = Zandrel([1 1 0 0], ...
%         phycons, [2 0 0 0 0 0 0 0]);
%     [Fmts(1:3) Fmts_open(1:3)]
%     plot(pdat1(1,:), pdat1(2,:), pdat1(3,:), pdat1(4,:)); axis equal
%
%   See also TOLLVEX, TRACTUS_PRESET.
