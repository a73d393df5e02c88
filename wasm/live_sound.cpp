// The live sound of the page: a speaker of the browser core played by the
// live synthesiser, one block of samples per call, for the page's
// AudioWorklet (live_worklet.js). From JavaScript:
//   const core = new module.BrowserCore();
//   const live = new module.LiveSound(core, 'male', sampleRate, 17, p3cfg, 'modal');
//   live.problem();                 // "" or why it cannot sound
//   live.setShape(p3cfg);           // "" or the reason of a refusal; so too
//   live.setVoice('breathy');       // the voice menu's names
//   live.setF0(150);
//   live.setVoicing(true);
//   output.set(live.render(128));   // a Float32Array view into the module's memory
// Each change moves the sound over one render quantum (128 samples), the
// voicing over the onset time of the phoneme table's glottis.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "browser_core.hpp"
#include "tractus/live_speaker.hpp"

namespace tractus::browser {

namespace {

using emscripten::val;

// The most samples one call renders: Web Audio asks for 128 at a time.
constexpr std::size_t largest_block = 4096;

}  // namespace

/// A speaker of `core` sounding live. Nothing it does ends the module:
/// every refusal comes back as text.
class LiveSound {
 public:
  LiveSound(const BrowserCore& core, const std::string& name, int rate_hz, int sections,
            const val& p3cfg, const std::string& voice)
      : block_(largest_block, 0.0f) {
    const SpeakerCore* speaker = core.speaker(name);
    if (speaker == nullptr) {
      problem_ = core.unknown(name);
      return;
    }
    std::array<double, 8> shape{};
    if (auto problem = read_numbers(p3cfg, "p3cfg", shape)) {
      problem_ = *problem;
      return;
    }
    try {
      live_ = std::make_unique<utterance::LiveSpeaker>(
          speaker->model, speaker->data, speaker->nasal_tract, speaker->phonemes, shape, voice,
          utterance::LiveSpeakerSettings{rate_hz, sections});
    } catch (const std::bad_alloc&) {
      problem_ = "out of memory";
    } catch (const std::exception& error) {
      problem_ = error.what();
    }
  }

  /// Why the speaker cannot sound, or "".
  [[nodiscard]] std::string problem() const { return problem_; }

  std::string set_shape(const val& p3cfg) {
    if (!live_) return problem_;
    std::array<double, 8> shape{};
    if (auto problem = read_numbers(p3cfg, "p3cfg", shape)) return *problem;
    return live_->set_shape(shape).value_or("");
  }

  std::string set_voice(const std::string& name) {
    return live_ ? live_->set_voice(name).value_or("") : problem_;
  }

  std::string set_f0(double hz) { return live_ ? live_->set_f0(hz).value_or("") : problem_; }

  void set_voicing(bool on) {
    if (live_) live_->set_voicing(on);
  }

  /// The next `count` samples (at most 4096; silence when the speaker
  /// cannot sound), as a view that holds until the next call.
  [[nodiscard]] val render(int count) {
    const auto samples = std::min(static_cast<std::size_t>(std::max(count, 0)), largest_block);
    const std::span<float> block = std::span(block_).first(samples);
    if (live_) {
      live_->render(block);
    } else {
      std::fill(block.begin(), block.end(), 0.0f);
    }
    return val(emscripten::typed_memory_view(samples, block_.data()));
  }

  /// Samples rendered so far, and how often the network started afresh.
  [[nodiscard]] double samples_rendered() const {
    return live_ ? static_cast<double>(live_->synthesiser().samples_rendered()) : 0.0;
  }
  [[nodiscard]] unsigned restarts() const { return live_ ? live_->synthesiser().restarts() : 0; }

 private:
  std::unique_ptr<utterance::LiveSpeaker> live_;
  std::string problem_;
  std::vector<float> block_;
};

}  // namespace tractus::browser

EMSCRIPTEN_BINDINGS(tractus_live_sound) {
  using tractus::browser::LiveSound;
  emscripten::class_<LiveSound>("LiveSound")
      .constructor<const tractus::browser::BrowserCore&, const std::string&, int, int,
                   const emscripten::val&, const std::string&>()
      .function("problem", &LiveSound::problem)
      .function("setShape", &LiveSound::set_shape)
      .function("setVoice", &LiveSound::set_voice)
      .function("setF0", &LiveSound::set_f0)
      .function("setVoicing", &LiveSound::set_voicing)
      .function("render", &LiveSound::render)
      .function("samplesRendered", &LiveSound::samples_rendered)
      .function("restarts", &LiveSound::restarts);
}
