%TRACTUS_INPUT_PROBLEM Why the analysis would refuse its inputs (the bare call).
%   PROBLEM = TRACTUS_INPUT_PROBLEM(TRACTCFG, PHYCONS, NASAL_AREA, PARAMS)
%   is the reason the analysis refuses the switches TRACTCFG (4 values),
%   the constants PHYCONS (5 values), the velopharyngeal coupling area
%   NASAL_AREA (cm^2) or the articulatory parameters PARAMS (7 values, 8
%   with the coupling area last, or [] to leave them out), in the words the
%   command line and Python use; '' when all of them pass.
%
%   PROBLEM = TRACTUS_INPUT_PROBLEM(..., AREAF) also judges the shape that
%   Zandrel analysed from them, its AREAF (areas over lengths, glottis
%   first): the reason when its area function is not finite.
%
%   The friendly functions ask it before they call the analysis.
%
%   Example:
%     tractus_input_problem([5 1 0 0], [0.00114 35000 1600 1.5 300000], 0, [])
%
%   See also TRACTUS_ANALYSE, TRACTUS_ANALYSE_TUBE, TRACTUS_FIT.
