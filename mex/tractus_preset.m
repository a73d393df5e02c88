%TRACTUS_PRESET Articulatory parameters of a named vowel preset.
%   P3CFG = TRACTUS_PRESET(NAME) returns the 1x8 p3cfg vector of Zandrel for
%   the preset NAME: the seven articulatory parameters (jaw, tongue body,
%   tongue shape, tongue tip, lip height, lip protrusion, larynx height) and
%   the velopharyngeal coupling area, 0 for the oral vowels. A name that
%   matches no preset exactly may differ from one in letter case only, so
%   'aa' gives the preset AA, as the command line does.
%
%   NAMES = TRACTUS_PRESET() returns the preset names as a cell row of
%   character vectors, in byte order: the ARPAbet vowels AA AE AH AO EH ER
%   IH IY UH UW and 'neutral'.
%
%   P3CFG = TRACTUS_PRESET(NAME, 'speaker', SPEAKER) and
%   NAMES = TRACTUS_PRESET('speaker', SPEAKER) do the same for the speaker
%   'male' (the default), 'female' or 'child', whose presets are fitted to
%   their own model: those of data/speakers/<SPEAKER>/data/presets.json in
%   the current folder or else beside the MEX file. An unknown speaker is
%   refused with the error tractus:badArgument and the list of speakers.
%
%   The presets are read at every call from data/presets.json in the
%   current folder, or else beside the folder that holds the MEX file, the
%   way Zandrel finds its data. A file that is not one JSON object from
%   names to lists of 8 finite numbers is refused with an error naming the
%   file and the fault.
%
%   Example:
%     [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel([1 1 0 0], ...
%         [0.00114 35000 1600 1.5 300000], tractus_preset('AA'));
%     child_AA = tractus_preset('AA', 'speaker', 'child');
%
%   See also ZANDREL, TRACTUS_ANALYSE.
