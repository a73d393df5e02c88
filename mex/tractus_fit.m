function fit = tractus_fit(formants, varargin)
%TRACTUS_FIT Articulatory parameters whose formants match measured F1-F3.
%   FIT = TRACTUS_FIT(FORMANTS) finds the seven articulatory parameters
%   whose first three formants come closest to FORMANTS (3 values, Hz,
%   ascending, e.g. [730 1090 2440]) while the tract keeps the shape of a
%   real one. The search is deterministic.
%
%   FIT = TRACTUS_FIT(FORMANTS, NAME, VALUE, ...) takes the options
%   'radiation', 'walls', 'nasal', 'nasal_area' and 'constants' of
%   TRACTUS_ANALYSE, the analysis under which the formants are matched,
%   'speaker', 'male' (default), 'female' or 'child': the speaker's model,
%   whose size (data/speaker.json) scales the lengths of a plausible tract
%   and, squared, its areas, and 'starts', the starting points of the
%   search, a whole number from 1 to 1000 (8), as `tractus fit --starts`:
%   each start beyond 8 adds its share of analyses, so more search longer
%   and never fit worse. Ctrl-C ends a fit with the error tractus:fitFailed
%   ("interrupted"), and the session goes on.
%
%   FIT is a struct:
%     parameters      struct of the parameters by name (standard
%                     deviations): jaw, tongue_body, tongue_shape,
%                     tongue_tip, lip_height, lip_protrusion, larynx_height
%     p3cfg           1x8, the same parameters and the nasal coupling area,
%                     ready for Zandrel or TRACTUS_ANALYSE
%     targets         1x3, FORMANTS (Hz)
%     reached         1x3, the formants of the fitted tract (Hz)
%     relative_error  1x3, (reached - targets) ./ targets
%     plausible       true when the fitted tract has the length and areas of
%                     a real one of the speaker's size
%     warnings        cell row of texts, empty for a good fit
%   A parameter at its limit (+-3) or a formant missed by more than 5%
%   also gives the warning tractus:poorFit.
%
%   A wrong argument ends the call with the error tractus:badArgument (an
%   unknown speaker with the list of speakers); a data file that is missing
%   or unusable with tractus:fitFailed.
%
%   Example:
%     fit = tractus_fit([730 1090 2440]);
%     r = tractus_analyse(fit.p3cfg); r.formants(1:3)'
%     fit = tractus_fit([437 2761 3372], 'speaker', 'female');
%
%   See also TRACTUS_ANALYSE, TRACTUS_FIT_FORMANTS.
  caller = 'tractus_fit';
  if nargin < 1
    tractus_bad_argument(caller, 'usage: FIT = tractus_fit(FORMANTS, NAME, VALUE, ...)');
  end
  if ~(isnumeric(formants) && isreal(formants) && isvector(formants) && numel(formants) == 3)
    tractus_bad_argument(caller, 'formants must be 3 numbers: F1, F2 and F3 in Hz, ascending');
  end
  defaults = struct('radiation', 1, 'walls', true, 'nasal', false, 'nasal_area', 0, ...
                    'constants', [], 'speaker', 'male', 'starts', 8);
  options = tractus_options(caller, defaults, varargin);
  [tractcfg, phycons, nasal_area] = tractus_analysis_settings(caller, options);
  folder = tractus_speaker_folder(caller, options.speaker, 'tractus:fitFailed');

  starts = options.starts;
  if isnumeric(starts) && isreal(starts)
    starts = double(starts);
  end

  % The fit reads the data and the size of the current folder's speaker.
  if ~isempty(folder)
    previous = cd(folder);
    restore = onCleanup(@() cd(previous));
  end
  try
    % The start count's limit and its words are the core's.
    found = tractus_fit_formants(double(formants(:)'), tractcfg, phycons, nasal_area, starts);
  catch failure
    reason = regexprep(failure.message, '^tractus_fit_formants: ', '');
    if strcmp(failure.identifier, 'tractus:badArgument')
      tractus_bad_argument(caller, '%s', reason);
    end
    error('tractus:fitFailed', '%s: %s', caller, failure.message);
  end

  names = {'jaw', 'tongue_body', 'tongue_shape', 'tongue_tip', 'lip_height', 'lip_protrusion', ...
           'larynx_height'};
  parameters = cell2struct(num2cell(found.parameters(:)), names(:), 1);
  notes = {};
  at_limit = names(abs(found.parameters) >= 3 - 1e-6);
  if ~isempty(at_limit)
    notes{end + 1} = sprintf('%s at the limit of +-3', strjoin(at_limit, ', '));
  end
  missed = find(~(abs(found.relative_error) <= 0.05));
  for k = missed
    notes{end + 1} = sprintf('F%d reached %.0f Hz for %.0f Hz (%+.1f%%)', k, found.reached(k), ...
                             found.targets(k), 100 * found.relative_error(k));
  end
  if ~isempty(notes)
    % One warning without the backtrace: the caller asked for the fit, not
    % for where inside it the warning arose.
    backtrace = warning('query', 'backtrace');
    warning('off', 'backtrace');
    warning('tractus:poorFit', '%s: %s', caller, strjoin(notes, '; '));
    warning(backtrace.state, 'backtrace');
  end
  fit = struct('parameters', parameters, 'p3cfg', [found.parameters nasal_area], ...
               'targets', found.targets, 'reached', found.reached, ...
               'relative_error', found.relative_error, 'plausible', found.plausible, ...
               'warnings', {notes});
end
