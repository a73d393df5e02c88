/*
 * Computes the formants of one tract shape: the acoustics are prepared in the workspace, sampled
 * by the batch search through a callback, then released.
 */
#include "formants.hpp"

#include "transfer_lanes.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {

void find_formants(const AcousticConfig& config, std::span<const TubeSection> area_function,
                   std::span<const TubeSection> nasal_sections,
                   const RadiationTable& radiation_table, AcousticWorkspace& workspace,
                   FormantSearch& out) {
  setup_acoustics(config, area_function, nasal_sections, radiation_table, workspace);
  // The callback must accept more frequencies than the lane count, since the half-width searches
  // send all open probes at once.
  search_formants_in_batches(
      [&workspace](std::span<const float> freqs, std::span<double> levels) {
        transfer_levels(workspace, freqs, levels);
      },
      transfer_lane_count, config.max_formants, out);
  release_acoustics(workspace);
}

}  // namespace tractus::analysis
