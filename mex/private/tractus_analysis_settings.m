function [tractcfg, phycons, nasal_area] = tractus_analysis_settings(caller, options)
%TRACTUS_ANALYSIS_SETTINGS Zandrel's switches and constants from the options
%   radiation, walls, nasal, nasal_area and constants. The shapes are
%   checked here, the values by the core's input policy.
  radiation = options.radiation;
  if ~(isnumeric(radiation) && isscalar(radiation) && isreal(radiation))
    tractus_bad_argument(caller, ['radiation must be one number: 0 (ideal open end), ' ...
                                  '1 (piston formula) or 2 (table)']);
  end
  walls = tractus_switch(caller, 'walls', options.walls);
  nasal = tractus_switch(caller, 'nasal', options.nasal);
  nasal_area = options.nasal_area;
  if ~(isnumeric(nasal_area) && isscalar(nasal_area) && isreal(nasal_area))
    tractus_bad_argument(caller, ['nasal_area must be one number, at least 0: the ' ...
                                  'velopharyngeal coupling area in cm^2']);
  end
  tractcfg = [double(radiation), walls, nasal, 0];
  nasal_area = double(nasal_area);
  phycons = constants_of(caller, options.constants);
  tractus_policy_check(caller, tractcfg, phycons, nasal_area, []);
end

function phycons = constants_of(caller, constants)
  names = {'air_density', 'sound_velocity', 'wall_resi', 'wall_mass', 'wall_comp'};
  phycons = [0.00114 35000 1600 1.5 300000];
  if isstruct(constants) && isscalar(constants)
    given = fieldnames(constants);
    unknown = setdiff(given, names);
    if ~isempty(unknown)
      tractus_bad_argument(caller, 'constants has the unknown field "%s"; known fields: %s', ...
                           unknown{1}, strjoin(names, ', '));
    end
    for i = 1:numel(names)
      if isfield(constants, names{i})
        phycons(i) = constants.(names{i});
      end
    end
  elseif isnumeric(constants) && isreal(constants) && numel(constants) == 5
    phycons = double(constants(:)');
  elseif ~(isnumeric(constants) && isempty(constants))
    tractus_bad_argument(caller, ['constants must be [] (the defaults), 5 numbers or a struct ' ...
                                  'with the fields %s: g/cm^3, cm/s, dyn s/cm^3, g/cm^2 and the ' ...
                                  'wall compliance parameter'], strjoin(names, ', '));
  end
  if ~(isnumeric(phycons) && isreal(phycons) && numel(phycons) == 5)
    tractus_bad_argument(caller, 'constants must be numbers (%s)', strjoin(names, ', '));
  end
  phycons = double(phycons);
end
