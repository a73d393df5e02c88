// The analysis that analyse, say and fit run: its options, its input and
// the run itself with the core's text passed on to stderr.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::cli {

namespace {

// The values the analysis takes, as the core's input policy says.
void require_accepted(const std::optional<std::string>& problem) {
  // An empty optional means the values are accepted; otherwise its text becomes the error message,
  // with exit status 2.
  if (problem) throw CommandError(ExitCode::bad_option, *problem);
}

}  // namespace

// Adds a line end only where one is missing: "a" and "a\n" both come out as one line, and empty
// text prints nothing, not even a blank line.
void pass_on(const std::string& text, std::ostream& err) {
  if (text.empty()) return;
  err << text;
  if (text.back() != '\n') err << '\n';
}

// The check on each option looks at one number at a time while parsing. Whether the numbers make
// sense as switches or constants is decided later, in analysis_input.
void add_acoustic_options(CLI::App& command, AcousticOptions& options,
                          const std::string& nasal_area_help) {
  command
      .add_option("--tractcfg", options.tractcfg,
                  "Switches: radiation load (0 ideal open end, 1 piston, 2 table), yielding "
                  "walls (0 or 1), nasal branch (0 or 1), glottal boundary (0 or 1)")
      ->delimiter(',')
      ->expected(4)
      ->check(decimal_number())
      ->capture_default_str();
  command
      .add_option("--phycons", options.phycons,
                  "Air density (g/cm^3), sound velocity (cm/s), wall resistance, wall mass, "
                  "wall compliance")
      ->delimiter(',')
      ->expected(5)
      ->check(decimal_number())
      ->capture_default_str();
  command.add_option("--nasal-area", options.nasal_area, nasal_area_help)->check(decimal_number());
}

// The switches and constants are judged before they are copied, the eight articulatory values
// after. copy_n relies on four and five values being there, as the defaults and the parser's
// counts ensure.
analysis::AnalysisInput analysis_input(const AcousticOptions& options,
                                       const std::array<double, 8>& p3cfg) {
  require_accepted(analysis::switches_problem("--tractcfg", options.tractcfg));
  require_accepted(analysis::constants_problem("--phycons", options.phycons));
  analysis::AnalysisInput input;
  std::copy_n(options.tractcfg.begin(), 4, input.tractcfg.begin());
  std::copy_n(options.phycons.begin(), 5, input.phycons.begin());
  input.p3cfg = p3cfg;
  if (options.nasal_area) input.p3cfg[7] = *options.nasal_area;
  // Has to follow the override, so that the coupling area judged is the one the analysis will use,
  // whether it came from the caller or from --nasal-area.
  require_accepted(analysis::parameters_problem("--params/--nasal-area", input.p3cfg));
  return input;
}

// Text is held in the two sinks until the analysis ends, so nothing appears on stderr while it
// runs. Only AnalysisError is turned into a CommandError; other exceptions pass through, and the
// collected text is then not printed.
analysis::AnalysisResult run_analysis(analysis::Analysis& analysis,
                                      const analysis::AnalysisInput& input, bool verbose,
                                      CommandContext& context) {
  StringSink console;
  MessageLinesSink process_output;
  try {
    analysis::AnalysisResult result =
        analysis::analyse_shape(analysis, input, console, process_output);
    if (verbose) pass_on(console.text(), context.err);
    pass_on(process_output.text(), context.err);
    return result;
  } catch (const analysis::AnalysisError& refusal) {
    // Repeats the output of the successful path, since the throw below destroys the sinks and the
    // trace up to the refusal would go with them.
    if (verbose) pass_on(console.text(), context.err);
    pass_on(process_output.text(), context.err);
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
}

}  // namespace tractus::cli
