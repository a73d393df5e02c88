// The pieces of `tractus copy` that one recording and a corpus share: the
// settings of the options, the core's copy with its progress and
// refusals, and the copy spoken.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "commands.hpp"
#include "progress_bar.hpp"
#include "sound_file.hpp"
#include "tractus/copy.hpp"
#include "tractus/speech_session.hpp"
#include "wav_reading.hpp"

namespace tractus::cli {

/// The copy settings of the options: the speaker, the sections, and the
/// threads of one copy's size fit (--jobs).
[[nodiscard]] copy::CopySettings copy_settings(const CopyOptions& options);

/// Runs `work`, turning the core's refusals of a recording or a copy into
/// the tool's (refused) and the data files' errors as run_speech does.
void run_copy_work(const std::function<void()>& work);

/// The copy's sound at the rate of its recording (copy::copy_rate_hz),
/// scaled for output; `silent` says that it could not be scaled. Throws
/// CommandError as run_speech does.
[[nodiscard]] std::vector<float> speak_copy(utterance::SpeechSession& session,
                                            const copy::CopyResult& copy, int rate_hz, bool& silent,
                                            const synthesis::ProgressCallback& progress = {});

/// Each warning of a copy on a line of stderr, after `place` ("a.wav: ").
void warn_of_copy(const copy::CopyResult& copy, std::string_view place, std::ostream& err);

/// The copies of several recordings into `options.out_dir` (copy_corpus.cpp).
void run_copy_corpus(const CopyOptions& options, const std::vector<std::filesystem::path>& inputs,
                     CommandContext& context);

}  // namespace tractus::cli
