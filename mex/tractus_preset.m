function p3cfg = tractus_preset(name)
%TRACTUS_PRESET Articulatory parameters of a named vowel preset.
%   P3CFG = TRACTUS_PRESET(NAME) returns the 1x8 p3cfg vector of Zandrel for
%   the preset NAME: the seven articulatory parameters (jaw, tongue body,
%   tongue shape, tongue tip, lip height, lip protrusion, larynx height) and
%   the velopharyngeal coupling area, 0 for the oral vowels.
%
%   NAMES = TRACTUS_PRESET() returns the preset names as a cell array of
%   character vectors: 'neutral' and the ARPAbet vowels IY IH EH AE AA AO
%   UH UW AH ER.
%
%   The presets are read from data/presets.json in the current folder, or
%   else beside the folder that holds this function.
%
%   Example:
%     [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel([1 1 0 0], ...
%         [0.00114 35000 1600 1.5 300000], tractus_preset('AA'));
%
%   See also ZANDREL.
  presets = jsondecode(fileread(presets_file()));
  if nargin == 0
    p3cfg = fieldnames(presets)';
    return;
  end
  if ~(ischar(name) || (isstring(name) && isscalar(name)))
    error('tractus_preset: the preset name must be text');
  end
  name = char(name);
  % jsondecode makes field names of the keys; a key that is no valid field
  % name would have been changed, so look the name up among the fields as is.
  if ~isfield(presets, name) || ~isvarname(name)
    error('tractus_preset: unknown preset "%s"', name);
  end
  p3cfg = reshape(double(presets.(name)), 1, []);
end

function path = presets_file()
  relative = fullfile('data', 'presets.json');
  % exist() alone would also search the load path; only the current folder
  % and the folder of this file count.
  path = fullfile(pwd(), relative);
  if exist(path, 'file') == 2
    return;
  end
  path = fullfile(fileparts(mfilename('fullpath')), relative);
  if exist(path, 'file') ~= 2
    error('tractus_preset: cannot find %s in the current folder or beside %s', relative, ...
          mfilename('fullpath'));
  end
end
