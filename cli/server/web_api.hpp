// The JSON API of `tractus serve`: each request body in, an answer out.
// Nothing here knows HTTP or sockets, so every answer can be tested in
// process; no request names a file, and every request gets analysis and
// synthesis objects of its own, so requests may run on any number of
// threads at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/presets.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech_session.hpp"

namespace tractus::cli {

/// What the server sends back: a status, the content type and the body. A
/// refused request has a 4xx status and a JSON body {"error": message}.
/// JSON goes out as "application/json; charset=utf-8", uncompressed.
struct ApiAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

/// The longest signal a synthesis request may ask for.
inline constexpr double longest_synthesis_ms = 60000.0;
/// The most shapes a say or score request may hold.
inline constexpr std::size_t most_shapes = 1000;
/// Longest phoneme text of one say or score request, bytes.
inline constexpr std::size_t most_text_bytes = 10000;
/// The most starting points a fit request may ask for: fewer than a fit of
/// the command line may have (inversion::most_start_count), since a request
/// holds one of the server's workers until it is answered and the page
/// waits for it; 64 starts take a few seconds, 1000 take minutes.
inline constexpr int most_web_fit_starts = 64;

/// Every request may name a "speaker" (male, female or child; the male
/// without one): its model, presets and voice, as `--speaker` gives them to
/// the commands. A name the tool does not know, or a speaker whose folder is
/// missing, is refused with status 400.
class WebApi {
 public:
  /// Reads the speakers of `data_folders` and their presets once; the
  /// analyses read the data files of each speaker's folders. Throws
  /// CommandError when the male speaker has no presets; another speaker
  /// that cannot be read is left out.
  explicit WebApi(std::vector<std::filesystem::path> data_folders);

  /// POST /api/analyse: {"preset": "AA"} or {"parameters": [7 numbers]},
  /// with optional "nasal_area", "tractcfg" (4) and "phycons" (5); the
  /// answer is the JSON of `tractus analyse --json`.
  [[nodiscard]] ApiAnswer analyse(std::string_view body) const;

  /// POST /api/say: {"phonemes": "HH AH0 L OW1"} with the options of
  /// `tractus say` under the same names, each optional: "speaker",
  /// "voice", "f0" (a list of [ms, Hz] breakpoints), "tempo", "rate" (Hz),
  /// "sections", "vowel_ms", "transition_ms" and "raw" (true or false). The
  /// answer is a WAV at the rate, 16-bit with its peak scaled to 0.9, or
  /// float samples of the radiated pressure as they are when raw.
  /// Or {"shapes": [analyse requests...]}, with optional "vowel_ms",
  /// "transition_ms" and "sections": a 16-bit WAV at 10 kHz of the shapes
  /// in turn, its peak scaled to 0.9.
  [[nodiscard]] ApiAnswer say(std::string_view body) const;

  /// POST /api/score: the same body as /api/say; the answer is its score.
  [[nodiscard]] ApiAnswer score(std::string_view body) const;

  /// POST /api/synth: a score (docs/score_format.md); the answer is a WAV
  /// as for /api/say.
  [[nodiscard]] ApiAnswer synth(std::string_view body) const;

  /// POST /api/fit: {"formants": [F1, F2, F3]}, with optional "starts",
  /// "nasal_area", "tractcfg" and "phycons"; the answer is the JSON of
  /// `tractus fit --json`.
  [[nodiscard]] ApiAnswer fit(std::string_view body) const;

  /// GET /api/presets: the presets in file order, each with its eight
  /// values and its formants; `body` may name the speaker.
  [[nodiscard]] ApiAnswer presets(std::string_view body = "{}") const;

  /// GET /api/speakers: the speakers found, each with its size and voice.
  [[nodiscard]] ApiAnswer speakers() const;

 private:
  /// The name of the speaker a request names (the male without one);
  /// throws for one not found here.
  [[nodiscard]] std::string speaker_name(const nlohmann::json& request) const;

  std::vector<std::filesystem::path> shared_folders_;
  /// The speakers, their data read once, and their speech; shared by every
  /// request, on any thread.
  std::unique_ptr<utterance::SpeechSession> session_;
  /// The speakers found, in the order of utterance::speaker_names.
  std::vector<std::string> available_;
};

/// The answer of a refused request: `status` and {"error": message}.
[[nodiscard]] ApiAnswer refusal(int status, std::string_view message);

}  // namespace tractus::cli
