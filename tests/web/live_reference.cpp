// The samples that the page's live worklet must give for a schedule of
// changes, rendered by the native core: the browser test writes the
// schedule, this program renders it with the same live speaker and writes
// the samples as 32-bit floats (little-endian, as the machine holds them).
//
//   live_reference DATA_FOLDER SCHEDULE.json SAMPLES.f32
//
// The schedule: {"speaker", "rate", "sections", "p3cfg" (the shape at
// the start), "voice", "f0" (optional), "frames" (samples to render),
// "changes": [{"frame",
// and any of "p3cfg", "f0", "voice", "voicing"}]} in order of frame. The
// changes of a frame are taken before its sample, in the order given,
// each as the worklet takes it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/live_speaker.hpp"
#include "tractus/presets.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/text_sink.hpp"

namespace {

namespace fs = std::filesystem;
using tractus::utterance::LiveSpeaker;

void check(const std::optional<std::string>& refusal, std::size_t frame) {
  if (refusal) throw std::runtime_error("frame " + std::to_string(frame) + ": " + *refusal);
}

std::vector<float> render_schedule(const fs::path& root, const nlohmann::json& schedule) {
  // The speaker as the browser core reads it: its folders, the phoneme
  // table of its folders and then the data folder.
  tractus::NullSink readers;
  const tractus::utterance::SpeakerModel model =
      tractus::utterance::find_speaker(schedule.at("speaker").get<std::string>(), {root});
  const tractus::analysis::AnalysisData data(model.data_folders,
                                             tractus::analysis::default_tractcfg, readers);
  std::vector<fs::path> speech_folders = model.data_folders;
  speech_folders.push_back(root);
  const auto table = tractus::utterance::PhonemeTable::load(speech_folders);
  const auto nasal = tractus::utterance::load_nasal_tract(model.data_folders);
  const auto p3cfg = schedule.at("p3cfg").get<std::vector<double>>();
  LiveSpeaker speaker(model, data, nasal, table, p3cfg, schedule.at("voice").get<std::string>(),
                      {schedule.at("rate").get<int>(), schedule.at("sections").get<int>()});
  // As the worklet starts: the F0 of the schedule, if it names one.
  if (schedule.contains("f0")) check(speaker.set_f0(schedule["f0"].get<double>()), 0);

  const auto frames = schedule.at("frames").get<std::size_t>();
  std::vector<float> samples(frames);
  std::size_t done = 0;
  const auto render_to = [&](std::size_t end) {
    // In blocks of 128, as the worklet renders.
    while (done < end) {
      const std::size_t block_end = std::min(end, (done / 128 + 1) * 128);
      speaker.render(std::span(samples).subspan(done, block_end - done));
      done = block_end;
    }
  };
  for (const nlohmann::json& change : schedule.at("changes")) {
    const auto frame = change.at("frame").get<std::size_t>();
    render_to(std::min(frame, frames));
    if (change.contains("p3cfg")) {
      check(speaker.set_shape(change["p3cfg"].get<std::vector<double>>()), frame);
    }
    if (change.contains("f0")) check(speaker.set_f0(change["f0"].get<double>()), frame);
    if (change.contains("voice"))
      check(speaker.set_voice(change["voice"].get<std::string>()), frame);
    if (change.contains("voicing")) speaker.set_voicing(change["voicing"].get<bool>());
  }
  render_to(frames);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: live_reference DATA_FOLDER SCHEDULE.json SAMPLES.f32\n";
    return 2;
  }
  try {
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<float> samples = render_schedule(argv[1], nlohmann::json::parse(text.str()));
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "live_reference: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
