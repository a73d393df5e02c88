function tractus_bad_argument(caller, template, varargin)
%TRACTUS_BAD_ARGUMENT Ends the call with the error tractus:badArgument.
%   The message starts with the name of the function called and names the
%   argument, the shape and the unit expected.
  error('tractus:badArgument', ['%s: ' template], caller, varargin{:});
end
