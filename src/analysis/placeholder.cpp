// Replaced by the analysis modules.
