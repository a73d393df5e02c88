/*
 * Prepares the workspace for one configuration, then runs the formant search with a callback that
 * evaluates the transfer function in that workspace at each probed frequency.
 */
#include "formants.hpp"

#include "transfer_function.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {

void find_formants(const AcousticConfig& config, std::span<const TubeSection> area_function,
                   std::span<const TubeSection> nasal_sections,
                   const RadiationTable& radiation_table, AcousticWorkspace& workspace,
                   FormantSearch& out) {
  setup_acoustics(config, area_function, nasal_sections, radiation_table, workspace);
  search_formants([&workspace](float f) { return level_of(evaluate_transfer(workspace, f)); },
                  config.max_formants, out);
  // The bandwidth search still probes through the callback, so the release comes last.
  release_acoustics(workspace);
}

}  // namespace tractus::analysis
