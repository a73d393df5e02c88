// Every text of the analysis that the host shows: usage lines, error
// messages, the console trace and the data-file readers' messages.
#pragma once

#include <string>
#include <string_view>

namespace tractus::analysis::messages {

// Argument check.
inline constexpr std::string_view usage_first_line =
    "Incorrect calling syntax:\n [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = ";
inline constexpr std::string_view usage_second_line = "Zandrel(tractcfg,phycons,p3cfg)\n";
inline constexpr const char* usage_counts_format = "nlhs is %d, nrhs is %d.\n";
inline constexpr std::string_view argument_check_failed = "Zandrel argument checking failed.";

// Console trace of a call.
inline constexpr std::string_view reading_nasal_tract = "Reading nasal tract file.\n";
inline constexpr std::string_view finished_nasal_tract = "Finished Reading nasal tract file.\n";
inline constexpr const char* rad_boundary_format = "Rad_boundary[%d]\n";
inline constexpr const char* wall_format = "wall[%d]\n";
inline constexpr const char* nasal_tract_format = "nasal_tract[%d]\n";
inline constexpr const char* glt_boundary_format = "glt_boundary[%d]\n";
inline constexpr const char* air_density_format = "Air density[%f]\n";
inline constexpr const char* sound_velocity_format = "Sound velocity[%f]\n";
inline constexpr const char* wall_resi_format = "wall_resi[%f]\n";
inline constexpr const char* wall_mass_format = "wall_mass[%f]\n";
inline constexpr const char* wall_comp_format = "wall_comp[%f]\n";
inline constexpr const char* articulatory_parameter_format = "AMpar[%d][%f]\n";
inline constexpr const char* nasal_area_format = "nasal area[%f]\n";
inline constexpr std::string_view finished_calculations = "Finished calculations.\n";

// Model file.
/// The host's text of a missing model file; the front ends add the line of
/// `not_in_any_folder`.
inline constexpr std::string_view model_file_not_opened = "Impossible to open the input file.\n";
inline constexpr std::string_view lip_factors_missing = "Not enough factors in the lip spec..";
inline constexpr std::string_view tongue_factors_missing =
    "Not enough factors in the tongue spec..";
inline constexpr std::string_view larynx_factors_missing = "No enough factors in the larynx spec..";

/// A model file that the reader refuses for a reason of its own.
inline std::string model_file_problem(std::string_view file, std::string_view detail) {
  return "Model file [" + std::string(file) + "]: " + std::string(detail);
}

// Data files.
/// The readers' message for a file that cannot be read (no line end).
inline std::string could_not_read(std::string_view file) {
  return "Could not read file [" + std::string(file) + "]";
}
/// The same message with the reason why a file that opened is unusable.
inline std::string could_not_read(std::string_view file, std::string_view reason) {
  return could_not_read(file) + ": " + std::string(reason);
}
/// The line that the front ends add to the host's text of a missing file.
inline std::string not_in_any_folder(std::string_view file, std::string_view folders) {
  return "No data folder holds " + std::string(file) + " (folders tried: " + std::string(folders) +
         ").";
}
inline std::string nasal_branch_without_sections(std::string_view file) {
  return "nasal_tract is 1 but there are no nasal tract sections: could not read file [" +
         std::string(file) + "].";
}
inline std::string radiation_table_unusable(std::string_view file, std::string_view reason) {
  return "Rad_boundary is 2 but the radiation table [" + std::string(file) +
         "] cannot be used: " + std::string(reason) + ".";
}

}  // namespace tractus::analysis::messages
