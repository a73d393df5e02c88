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
/// The longest recording a copy request may hold, s.
inline constexpr double longest_copy_s = 60.0;
/// The largest body of a copy request: a WAV file, or JSON holding one in
/// base64 (a minute at 48 kHz of two 16-bit channels is 11.5 MB, 15.4 MB
/// in base64).
inline constexpr std::size_t largest_copy_request_bytes = std::size_t{32} << 20;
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
  /// analyses read the data files of each speaker's folders, and a copy
  /// the models of every size below `size_models_folder` (data/sizes) too.
  /// Throws CommandError when the male speaker has no presets; another
  /// speaker that cannot be read is left out.
  explicit WebApi(std::vector<std::filesystem::path> data_folders,
                  std::filesystem::path size_models_folder = {});

  /// POST /api/analyse: {"preset": "AA"} or {"parameters": [7 numbers]},
  /// with optional "nasal_area", "tractcfg" (4) and "phycons" (5); the
  /// answer is the JSON of `tractus analyse --json`.
  [[nodiscard]] ApiAnswer analyse(std::string_view body) const;

  /// POST /api/say: {"phonemes": "HH AH0 L OW1"} with the options of
  /// `tractus say` under the same names, each optional: "speaker",
  /// "voice", "f0" (breakpoints as text, "0:120,400:140", or a list of
  /// [ms, Hz] pairs), "tempo", "rate" (Hz), "sections", "vowel_ms",
  /// "transition_ms" and "raw" (true or false, or 1 or 0). A string that
  /// holds a NUL is refused with its place. The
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

  /// POST /api/copy with a JSON body: {"wav_base64": the bytes of a WAV
  /// file in base64}, with optional "speaker" (auto, male, female or
  /// child; auto by default) and "sections", as `tractus copy` takes them.
  /// The recording may last at most longest_copy_s. The answer is JSON: the
  /// speaker and size found, the model's size, the duration, the rate of
  /// the copy, the warnings, the copy as a 16-bit WAV in base64
  /// ("wav_base64"), its score, and the frame table (`tractus copy
  /// --tracks`) as one list per column ("frames"), null where a frame has
  /// no value.
  [[nodiscard]] ApiAnswer copy(std::string_view body) const;

  /// POST /api/copy with a WAV body (Content-Type audio/wav): the same,
  /// with the options as a JSON object (from the query: ?speaker=female).
  [[nodiscard]] ApiAnswer copy_wav(std::string_view wav, std::string_view options) const;

  /// GET /api/presets: the presets in file order, each with its eight
  /// values and its formants; `body` may name the speaker.
  [[nodiscard]] ApiAnswer presets(std::string_view body = "{}") const;

  /// GET /api/speakers: the speakers found, each with its size and voice.
  [[nodiscard]] ApiAnswer speakers() const;

 private:
  /// The name of the speaker a request names (the male without one);
  /// throws for one not found here.
  [[nodiscard]] std::string speaker_name(const nlohmann::json& request) const;

  /// The copy of a recording's WAV bytes with the options of `request`.
  [[nodiscard]] ApiAnswer copy_recording(std::string_view wav, const nlohmann::json& request) const;

  std::vector<std::filesystem::path> shared_folders_;
  /// The folders a copy reads: the shared ones and the size models'.
  std::vector<std::filesystem::path> copy_folders_;
  /// The speakers, their data read once, and their speech; shared by every
  /// request, on any thread.
  std::unique_ptr<utterance::SpeechSession> session_;
  /// The speakers found, in the order of utterance::speaker_names.
  std::vector<std::string> available_;
};

/// The answer of a refused request: `status` and {"error": message}.
[[nodiscard]] ApiAnswer refusal(int status, std::string_view message);

}  // namespace tractus::cli
