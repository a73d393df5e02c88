// Speakers: the adult male of data/ and the speakers of data/speakers, each a
// complete data folder with its size and voice in data/speaker.json.
#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::utterance {

struct SpeechSettings;

/// Where a speaker's size and voice live below its data folder.
inline constexpr std::string_view speaker_file = "data/speaker.json";

/// The speakers a name chooses: the adult male (the data folders as they
/// are), an adult female and a child of about ten (data/speakers/<name>).
inline constexpr std::array<std::string_view, 3> speaker_names = {"male", "female", "child"};

/// The default voice of an utterance by the speaker.
struct Voice {
  double f0_start_hz = 120.0;
  double f0_end_hz = 100.0;
  /// The membranous vocal folds' length relative to the male's; the
  /// glottal areas of speech scale with its square.
  double vocal_fold_length = 1.0;
  double slow_area_cm2 = 0.05;  ///< slow (abduction) glottal area while voicing
  double pulse_area_cm2 = 0.2;  ///< peak of the glottal pulses while voicing
};

struct SpeakerModel {
  std::string name = "male";
  std::string description;  ///< what the speaker file says of the speaker; may be empty
  /// The folders that hold the speaker's data/, tried in order.
  std::vector<std::filesystem::path> data_folders;
  /// The length of the speaker's neutral tract relative to the adult male's.
  double size = 1.0;
  Voice voice;
};

/// The name is none of speaker_names; the message lists them.
class UnknownSpeaker : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The speaker's folder is missing, or its speaker file is unreadable or
/// malformed; the message says what, and where.
class SpeakerFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads a speaker file: a JSON object with "name" (a string), "size"
/// (within 0.5..1.5), "voice" holding "f0_start_hz", "f0_end_hz" (Hz,
/// within 20..1000), "vocal_fold_length" (0.2..1.5), "slow_area_cm2" and
/// "pulse_area_cm2" (cm^2, within 0..1), and optionally a "description"
/// (a string). `data_folders` is left empty. Throws SpeakerFileError
/// otherwise.
[[nodiscard]] SpeakerModel parse_speaker(std::string_view json_text);

/// The speaker whose data are the folders themselves: the size and voice of
/// data/speaker.json in the first of them that has one, or the adult male's
/// when none has (a data folder of one's own). Throws SpeakerFileError when
/// that file cannot be read or is malformed (the message starts with its
/// path).
[[nodiscard]] SpeakerModel load_speaker(const std::vector<std::filesystem::path>& data_folders);

/// The speaker of `name` among the data folders: the male is the folders
/// themselves (see load_speaker); any other speaker the first of
/// <folder>/data/speakers/<name> that holds a data/ folder, alone, so that
/// no file of another speaker is read. Throws UnknownSpeaker for a name not
/// in speaker_names and SpeakerFileError when no folder has that speaker.
[[nodiscard]] SpeakerModel find_speaker(std::string_view name,
                                        const std::vector<std::filesystem::path>& data_folders);

/// Gives the speech settings the speaker's size (places along the tract
/// follow it), its vocal fold length (the glottal areas follow it) and its
/// F0 declination, the start and end of its speaker file's voice, which the
/// prosody of a text takes too. A contour the settings give still takes
/// precedence.
void use_speaker_voice(const SpeakerModel& speaker, SpeechSettings& settings);

}  // namespace tractus::utterance
