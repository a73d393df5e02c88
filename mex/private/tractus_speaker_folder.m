function folder = tractus_speaker_folder(caller, speaker, failure_id)
%TRACTUS_SPEAKER_FOLDER The folder whose data/ holds the speaker's model.
%   '' for the adult male, whose data are the current folder's or else those
%   beside the MEX files; for another speaker data/speakers/<name> in the
%   first of these that has it, where Zandrel and the fit read the data once
%   it is the current folder. An unknown name ends the call with
%   tractus:badArgument and the list; a speaker without its folder with
%   FAILURE_ID.
  names = {'male', 'female', 'child'};
  if ~(ischar(speaker) && (isrow(speaker) || isempty(speaker)))
    tractus_bad_argument(caller, 'speaker must be text, one of %s', strjoin(names, ', '));
  end
  if ~any(strcmp(names, speaker))
    tractus_bad_argument(caller, 'unknown speaker ''%s''; known speakers: %s', speaker, ...
                         strjoin(names, ', '));
  end
  folder = '';
  if strcmp(speaker, 'male')
    return;
  end
  bases = {pwd(), fileparts(which('Zandrel'))};
  for i = 1:numel(bases)
    candidate = fullfile(bases{i}, 'data', 'speakers', speaker);
    if isfolder(fullfile(candidate, 'data'))
      folder = candidate;
      return;
    end
  end
  error(failure_id, '%s: no data/speakers/%s/data in %s', caller, speaker, strjoin(bases, ', '));
end
