function [signal, rate] = tractus_synthesise(score)
%TRACTUS_SYNTHESISE Speech from a score of control tracks, at 10000 Hz.
%   [SIGNAL, RATE] = TRACTUS_SYNTHESISE(SCORE) synthesises SCORE with
%   tollvex and returns the sound as a column (the model's pressure units;
%   scale it before playing) and its rate, 10000 Hz. SCORE is a struct with
%   the fields of the command line's JSON score:
%     nss             number of tube sections, 1 to 40
%     dx              length of every section, cm
%     TAg0            N x 3 breakpoints [time_ms, area_cm2, kind] of the
%                     slow glottal area
%     TAgP            N x 3 breakpoints [time_ms, peak_area_cm2, kind] of
%                     the glottal pulses
%     TF0             N x 3 breakpoints [time_ms, f0_hz, kind]
%     area_functions  struct array (or cell array of structs), one element
%                     per area function, with the fields time_ms, kind,
%                     areas (a row or column of nss values, cm^2, glottis
%                     first; a matrix is refused) and, optional,
%                     noise_offset (-1 keeps the offset in force)
%     velum           optional N x 3 breakpoints [time_ms, area_cm2, kind]
%                     of the velopharyngeal port; where it opens, the nasal
%                     tract of data/area/Nt.are joins the tract
%     description     optional text, ignored
%   SCORE may also be the name of a JSON score file (.json), as
%   `tractus say --score-out` writes one, read as every front end reads a
%   score (see TRACTUS_READ_TEXT): a regular file of at most 64 MB. Kinds:
%   0 step, 1 straight line, 2 half cosine.
%
%   A score holds all that makes a speaker: dx sets the length of the
%   tract, the area functions, glottal areas and F0 are the speaker's. So
%   there is no speaker option; the score of TRACTUS_SAY(..., 'speaker', S)
%   or of `tractus say --speaker S --score-out` sounds as that speaker.
%
%   The noise of the synthesis carries over from call to call, as with
%   tollvex. A score without velum (or with an empty one) is synthesised
%   by tollvex; one with a velum track by tractus_synthesise_nasal, on a
%   fresh synthesiser every call. A wrong score ends the call with the error tractus:badArgument
%   naming the field, the shape and the unit expected; a score the
%   synthesis refuses with tractus:synthesisFailed.
%
%   Example: 300 ms of a neutral vowel
%     s = struct('nss', 17, 'dx', 17.5 / 17, ...
%                'TAg0', [0 0.05 1; 300 0.05 1], 'TAgP', [0 0.2 1; 300 0.2 1], ...
%                'TF0', [0 120 1; 300 100 1], ...
%                'area_functions', struct('time_ms', {0, 300}, 'kind', {1, 1}, ...
%                                         'areas', {3 * ones(1, 17), 3 * ones(1, 17)}));
%     [signal, rate] = tractus_synthesise(s);
%     sound(signal / max(abs(signal)), rate)
%
%   See also TOLLVEX, TRACTUS_SAY, TRACTUS_ANALYSE.
  caller = 'tractus_synthesise';
  if nargin ~= 1
    tractus_bad_argument(caller, 'usage: [SIGNAL, RATE] = tractus_synthesise(SCORE)');
  end
  if ischar(score) && isrow(score)
    score = read_score(caller, score);
  end
  if ~(isstruct(score) && isscalar(score))
    tractus_bad_argument(caller, 'the score must be one struct (or the name of a JSON score file)');
  end
  known = {'nss', 'dx', 'TAg0', 'TAgP', 'TF0', 'area_functions', 'velum', 'description'};
  unknown = setdiff(fieldnames(score), known);
  if ~isempty(unknown)
    tractus_bad_argument(caller, 'the score has the unknown field "%s"; its fields: %s', ...
                         unknown{1}, strjoin(known, ', '));
  end
  for name = known(1:6)
    if ~isfield(score, name{1})
      tractus_bad_argument(caller, 'the score has no field %s', name{1});
    end
  end
  nss = number(caller, score.nss, 'nss', 'the number of tube sections, 1 to 40');
  if nss < 1 || nss > 40
    tractus_bad_argument(caller, 'nss must lie between 1 and 40 (tube sections); it is %g', nss);
  end
  dx = number(caller, score.dx, 'dx', 'the length of every section in cm');
  TAg0 = track(caller, score.TAg0, 'TAg0', 'area in cm^2');
  TAgP = track(caller, score.TAgP, 'TAgP', 'peak area in cm^2');
  TF0 = track(caller, score.TF0, 'TF0', 'F0 in Hz');
  [TAF1, TAF2] = area_track(caller, score.area_functions, fix(nss));
  velum = zeros(3, 0);
  if isfield(score, 'velum')
    velum = track(caller, score.velum, 'velum', 'port area in cm^2');
  end

  try
    if isempty(velum)
      signal = tollvex(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx);
    else
      signal = tractus_synthesise_nasal(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, velum);
    end
  catch failure
    error('tractus:synthesisFailed', '%s: %s', caller, failure.message);
  end
  rate = 10000;
end

% The score file, read as every front end reads a score: a regular file of
% at most 64 MB (a FIFO or a device is refused at once).
function score = read_score(caller, file)
  try
    score = jsondecode(tractus_read_text(file, 'score'));
  catch failure
    reason = regexprep(failure.message, '^tractus_read_text: ', '');
    tractus_bad_argument(caller, 'cannot read the score %s: %s', file, reason);
  end
end

function value = number(caller, value, name, meaning)
  if ~(isnumeric(value) && isreal(value) && isscalar(value) && isfinite(value))
    tractus_bad_argument(caller, '%s must be one finite number: %s', name, meaning);
  end
  value = double(value);
end

% A track of N x 3 breakpoints as tollvex's 3 x N matrix.
function matrix = track(caller, value, name, meaning)
  if isempty(value) && isnumeric(value)
    matrix = zeros(3, 0);
    return;
  end
  if ~(isnumeric(value) && isreal(value) && ismatrix(value) && size(value, 2) == 3 ...
       && all(isfinite(value(:))))
    tractus_bad_argument(caller, ['%s must be an N x 3 matrix of finite breakpoints ' ...
                                  '[time_ms, value, kind] (value: %s), one row per breakpoint'], ...
                         name, meaning);
  end
  matrix = double(value)';
end

% The area functions as TAF1 (time, kind, noise offset per column) and TAF2
% (the areas per column).
function [TAF1, TAF2] = area_track(caller, value, nss)
  if isstruct(value)
    value = num2cell(value);
  end
  if ~iscell(value) || isempty(value)
    tractus_bad_argument(caller, ['area_functions must be a non-empty struct array with the ' ...
                                  'fields time_ms, kind, areas (%d values in cm^2) and, ' ...
                                  'optional, noise_offset'], nss);
  end
  count = numel(value);
  TAF1 = zeros(3, count);
  TAF2 = zeros(nss, count);
  for j = 1:count
    shape = value{j};
    where = sprintf('area_functions(%d)', j);
    if ~(isstruct(shape) && isscalar(shape) && isfield(shape, 'time_ms') ...
         && isfield(shape, 'kind') && isfield(shape, 'areas'))
      tractus_bad_argument(caller, '%s must be a struct with the fields time_ms, kind and areas', ...
                           where);
    end
    unknown = setdiff(fieldnames(shape), {'time_ms', 'kind', 'areas', 'noise_offset'});
    if ~isempty(unknown)
      tractus_bad_argument(caller, '%s has the unknown field "%s"', where, unknown{1});
    end
    offset = -1;
    if isfield(shape, 'noise_offset')
      offset = number(caller, shape.noise_offset, [where '.noise_offset'], ...
                      'sections from the narrowest section to the noise source, -1 keeps it');
    end
    TAF1(:, j) = [number(caller, shape.time_ms, [where '.time_ms'], 'a time in ms'); ...
                  number(caller, shape.kind, [where '.kind'], 'the transition kind 0, 1 or 2'); ...
                  offset];
    areas = shape.areas;
    if isnumeric(areas) && ismatrix(areas) && ~isvector(areas) && ~isempty(areas)
      % A matrix of several area functions in one element would be misread
      % whichever way it is taken.
      tractus_bad_argument(caller, ['%s.areas is %d x %d; an element of area_functions holds ' ...
                                    'one area function: give its nss = %d areas (cm^2, ' ...
                                    'glottis first) as a vector, and one element per area ' ...
                                    'function'], where, rows(areas), columns(areas), nss);
    end
    if ~(isnumeric(areas) && isreal(areas) && isvector(areas) && numel(areas) == nss ...
         && all(isfinite(areas)))
      tractus_bad_argument(caller, '%s.areas must hold nss = %d finite areas in cm^2, glottis first', ...
                           where, nss);
    end
    TAF2(:, j) = double(areas(:));
  end
end
