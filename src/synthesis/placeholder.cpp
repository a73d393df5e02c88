// Replaced by the synthesis modules.
