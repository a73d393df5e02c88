function result = tractus_analyse(params, varargin)
%TRACTUS_ANALYSE Acoustic analysis of an articulation, with named results.
%   R = TRACTUS_ANALYSE(PARAMS) analyses the tract of PARAMS with Zandrel:
%   the 7 articulatory parameters (standard deviations, -3..3; jaw, tongue
%   body, tongue shape, tongue tip, lip height, lip protrusion, larynx
%   height), 8 values with the velopharyngeal coupling area (cm^2) last, or
%   the name of a preset of the speaker (see TRACTUS_PRESET).
%
%   R = TRACTUS_ANALYSE(PARAMS, NAME, VALUE, ...) takes the options
%     'radiation'   lip radiation load: 0 ideal open end, 1 piston formula
%                   (default), 2 the radiation table of the data files
%     'walls'       yielding walls, true (default) or false
%     'nasal'       couple the nasal tract after the first 9 sections, in
%                   front of section 10, false (default) or true
%     'nasal_area'  velopharyngeal coupling area, cm^2 (default 0)
%     'constants'   [] for the defaults, the 5 phycons of Zandrel, or a
%                   struct with some of the fields air_density (g/cm^3),
%                   sound_velocity (cm/s), wall_resi, wall_mass, wall_comp
%     'speaker'     'male' (default), 'female' or 'child': the speaker's
%                   model and presets, read from data/speakers/<name> in
%                   the current folder or beside the MEX files
%     'verbose'     true to show Zandrel's echo of its inputs (default false)
%
%   R is a struct:
%     p3cfg        1x8, the parameters analysed (the nasal area last)
%     areas        1x17 section areas, cm^2, glottis first
%     lengths      1x17 section lengths, cm
%     frequencies  Px1 frequencies of the scan, Hz (see TRACTUS_SCAN_FREQS)
%     levels       Px1 levels of the transfer function, dB
%     formants     Fx1 formant frequencies, Hz
%     bandwidths   Fx1 formant bandwidths, Hz
%     amplitudes   Fx1 formant levels, dB
%     outline      struct: inner and outer (Px2, x and y in model units of
%                  5.5 mm, the P points in use, larynx to lips),
%                  lip_half_width, lip_half_height
%
%   A wrong argument ends the call with the error tractus:badArgument,
%   naming the argument, the shape and the unit expected (an unknown
%   speaker with the list of speakers), and so do parameters so far outside
%   the model's range (such as 1e308) that the area function is not
%   finite; a data file that is missing or unusable with
%   tractus:analysisFailed.
%
%   Example:
%     r = tractus_analyse('AA', 'radiation', 0);
%     plot(r.frequencies, r.levels); r.formants(1:3)'
%     tractus_analyse('AA', 'speaker', 'child').formants(1:3)'
%
%   See also ZANDREL, TRACTUS_PRESET, TRACTUS_FIT, TRACTUS_SYNTHESISE.
  caller = 'tractus_analyse';
  if nargin < 1
    tractus_bad_argument(caller, 'usage: R = tractus_analyse(PARAMS, NAME, VALUE, ...)');
  end
  defaults = struct('radiation', 1, 'walls', true, 'nasal', false, 'nasal_area', 0, ...
                    'constants', [], 'speaker', 'male', 'verbose', false);
  options = tractus_options(caller, defaults, varargin);
  [tractcfg, phycons, nasal_area] = tractus_analysis_settings(caller, options);
  verbose = tractus_switch(caller, 'verbose', options.verbose);
  folder = tractus_speaker_folder(caller, options.speaker, 'tractus:analysisFailed');
  p3cfg = articulation(caller, params, nasal_area, options.speaker);
  tractus_policy_check(caller, tractcfg, phycons, nasal_area, p3cfg);

  % Zandrel reads the data of the current folder: the speaker's, for the call.
  if ~isempty(folder)
    previous = cd(folder);
    restore = onCleanup(@() cd(previous));
  end
  try
    if verbose
      [AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(tractcfg, phycons, p3cfg);
    else
      evalc('[AreaF, TransF, Fmts, BW, Ampl, pdat1, pdat2] = Zandrel(tractcfg, phycons, p3cfg);');
    end
  catch failure
    error('tractus:analysisFailed', '%s: %s', caller, failure.message);
  end
  % Parameters far outside the model's range give no finite shape.
  problem = tractus_input_problem(tractcfg, phycons, nasal_area, p3cfg, AreaF);
  if ~isempty(problem)
    tractus_bad_argument(caller, '%s', problem);
  end

  % Zandrel pads the outline with zero points past those in use; drawn,
  % they would join the outline to the origin.
  used = find(any(pdat1 ~= 0, 1), 1, 'last');
  result = struct('p3cfg', p3cfg, 'areas', AreaF(1, :), 'lengths', AreaF(2, :), ...
                  'frequencies', tractus_scan_freqs(TransF), 'levels', TransF, ...
                  'formants', Fmts, 'bandwidths', BW, 'amplitudes', Ampl, ...
                  'outline', struct('inner', pdat1(1:2, 1:used)', 'outer', pdat1(3:4, 1:used)', ...
                                    'lip_half_width', pdat2(1), 'lip_half_height', pdat2(2)));
end

function p3cfg = articulation(caller, params, nasal_area, speaker)
  if ischar(params)
    try
      params = tractus_preset(params, 'speaker', speaker);
    catch failure
      error('tractus:badArgument', '%s: params: %s', caller, failure.message);
    end
  end
  if ~(isnumeric(params) && isreal(params) && isvector(params) && any(numel(params) == [7 8]) ...
       && all(isfinite(params)))
    tractus_bad_argument(caller, ['params must be 7 finite numbers (the articulatory ' ...
                                  'parameters in standard deviations), 8 with the nasal coupling ' ...
                                  'area in cm^2 last, or a preset name']);
  end
  p3cfg = double(params(:)');
  if numel(p3cfg) == 7
    p3cfg(8) = nasal_area;
  elseif nasal_area ~= 0
    tractus_bad_argument(caller, ['the nasal coupling area is given twice: as the 8th element ' ...
                                  'of params and as nasal_area']);
  end
end
