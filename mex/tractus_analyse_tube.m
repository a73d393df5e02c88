function result = tractus_analyse_tube(areas, lengths, varargin)
%TRACTUS_ANALYSE_TUBE Acoustic analysis of any tube, with named results.
%   R = TRACTUS_ANALYSE_TUBE(AREAS, LENGTHS) analyses a tube of 1 to 200
%   sections: AREAS the area of every section (cm^2, at least 0) and
%   LENGTHS the length of every section (cm, above 0), both vectors (row or
%   column) with the glottis first; LENGTHS may be one number for sections
%   of equal length. A matrix is refused, never flattened.
%   The transfer function and the formant search are those of Zandrel, so
%   the area function of an articulation gives that articulation's formants.
%
%   R = TRACTUS_ANALYSE_TUBE(AREAS, LENGTHS, NAME, VALUE, ...) takes the
%   options
%     'radiation'         lip radiation load: 0 ideal open end, 1 piston
%                         formula (default), 2 the radiation table
%     'walls'             yielding walls, true (default) or false
%     'nasal'             couple the nasal tract, false (default) or true
%     'nasal_area'        velopharyngeal coupling area, cm^2 (default 0);
%                         AREAS are the oral passage beside the port
%     'coupling_section'  sections from the glottis to the point where the
%                         nasal branch joins, 1 .. N-1 (default 9)
%     'grid'              frequencies (Hz, above 0) at which to report the
%                         transfer function as well (default none)
%     'constants'         as in TRACTUS_ANALYSE
%
%   R is a struct:
%     areas, lengths     1xN, the tube analysed
%     frequencies        Px1 frequencies of the adaptive scan, Hz
%     levels, phases     Px1 level (dB, floored at -40) and phase (radians)
%                        of U_out / U_glottis on the scan
%     grid_frequencies   Gx1, the grid asked for, Hz
%     grid_levels, grid_phases  Gx1, the same on the grid
%     formants           Fx1 formant frequencies, Hz
%     bandwidths         Fx1 formant bandwidths, Hz (0 where neither side
%                        of the peak falls 3 dB below it)
%     amplitudes         Fx1 formant levels, dB
%
%   A wrong argument ends the call with the error tractus:badArgument,
%   naming the argument, the shape and the unit expected; a data file that
%   is missing or unusable (nasal branch, radiation table) with
%   tractus:analysisFailed.
%
%   Example:
%     r = tractus_analyse_tube(3 * ones(1, 35), 0.5, 'radiation', 0, ...
%                              'walls', false, 'grid', 50:10:5000);
%     plot(r.grid_frequencies, r.grid_levels); r.formants(1:3)'
%
%   See also TRACTUS_ANALYSE, ZANDREL.
  caller = 'tractus_analyse_tube';
  if nargin < 2
    tractus_bad_argument(caller, 'usage: R = tractus_analyse_tube(AREAS, LENGTHS, NAME, VALUE, ...)');
  end
  defaults = struct('radiation', 1, 'walls', true, 'nasal', false, 'nasal_area', 0, ...
                    'coupling_section', 9, 'grid', [], 'constants', []);
  options = tractus_options(caller, defaults, varargin);
  [tractcfg, phycons, nasal_area] = tractus_analysis_settings(caller, options);
  areas = section_values(caller, 'areas', areas, 'the area of every section in cm^2');
  if isnumeric(lengths) && isscalar(lengths)
    lengths = repmat(lengths, size(areas));
  end
  lengths = section_values(caller, 'lengths', lengths, ...
                           'the length of every section in cm, or one length for all');
  coupling = options.coupling_section;
  if ~(isnumeric(coupling) && isreal(coupling) && isscalar(coupling) && coupling == fix(coupling))
    tractus_bad_argument(caller, ['coupling_section must be one whole number: the sections from ' ...
                                  'the glottis to the point where the nasal branch joins']);
  end
  grid = options.grid;
  if ~(isnumeric(grid) && isreal(grid) && (isempty(grid) || isvector(grid)))
    tractus_bad_argument(caller, 'grid must be a vector of frequencies in Hz, or []');
  end

  try
    result = tractus_tube_analysis(areas, lengths, tractcfg, phycons, nasal_area, ...
                                   double(coupling), double(grid(:)'));
  catch failure
    reason = regexprep(failure.message, '^tractus_tube_analysis: ', '');
    if strcmp(failure.identifier, 'tractus:badArgument')
      tractus_bad_argument(caller, '%s', reason);
    end
    error('tractus:analysisFailed', '%s: %s', caller, reason);
  end
  result = orderfields(setfield(setfield(result, 'areas', areas), 'lengths', lengths), ...
                       [10 11 1:9]);
end

% The values as a row; the two columns of a tube file (more than two rows)
% go to the bare call as they are, which refuses them in the words of every
% front end.
function values = section_values(caller, name, values, meaning)
  if isnumeric(values) && isreal(values) && ismatrix(values) && columns(values) == 2 ...
     && rows(values) > 2
    values = double(values);
    return;
  end
  if ~(isnumeric(values) && isreal(values) && isvector(values))
    tractus_bad_argument(caller, '%s must be a vector of 1 to 200 numbers: %s, glottis first', ...
                         name, meaning);
  end
  values = double(values(:)');
end
