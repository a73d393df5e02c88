// The spectrogram drawn of a recording: its grid, a tone's row, the
// sparser columns of a long recording, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "made_signals.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording {
namespace {

TEST(Spectrogram, PutsATonesPowerInItsRowInEveryColumn) {
  for (const int rate : {8000, 16000, 44100}) {
    const Spectrogram picture = spectrogram(test::tone(rate, 0.5, 1000.0, 0.5), rate, 4000.0);
    EXPECT_DOUBLE_EQ(picture.time_step_s, 0.005);
    // 0.5 s in steps of 5 ms.
    EXPECT_EQ(picture.columns, 100U);
    EXPECT_LE(picture.frequency_step_hz, 20.0);
    // Row 0 lies at 0 Hz, so the top row is at (rows - 1) steps, within one step of the 4000 Hz
    // asked for.
    EXPECT_NEAR(static_cast<double>(picture.rows - 1) * picture.frequency_step_hz, 4000.0,
                picture.frequency_step_hz);
    ASSERT_EQ(picture.levels_db.size(), picture.columns * picture.rows);
    // The first and last columns are skipped, since their windows reach past the ends of the tone.
    for (std::size_t j = 1; j + 1 < picture.columns; ++j) {
      // The levels are stored column after column: row r of column j is at j * rows + r.
      const auto column = picture.levels_db.begin() + static_cast<std::ptrdiff_t>(j * picture.rows);
      const auto loudest =
          std::max_element(column, column + static_cast<std::ptrdiff_t>(picture.rows));
      EXPECT_NEAR(static_cast<double>(loudest - column) * picture.frequency_step_hz, 1000.0,
                  picture.frequency_step_hz)
          << rate << " Hz, column " << j;
      EXPECT_GT(*loudest, -1.0f);
      // Far from the tone the window leaves nothing but the floor.
      EXPECT_LT(column[static_cast<std::ptrdiff_t>(3000.0 / picture.frequency_step_hz)], -60.0f);
    }
    // Levels are relative to the loudest cell of the whole picture, which is therefore exactly 0
    // dB.
    EXPECT_EQ(*std::max_element(picture.levels_db.begin(), picture.levels_db.end()), 0.0f);
    EXPECT_GE(*std::min_element(picture.levels_db.begin(), picture.levels_db.end()),
              static_cast<float>(spectrogram_floor_db));
  }
}

TEST(Spectrogram, ALongRecordingGetsSparserColumnsAndTheRowsStopAtHalfTheRate) {
  // At 5 ms, 30 s would need 6000 columns. The limit of 1000 widens the step to 30 / 1000 = 0.03
  // s, and the 10000 Hz asked for is cut to half the rate, 4000 Hz.
  const Spectrogram picture = spectrogram(test::tone(8000, 30.0, 500.0, 0.5), 8000, 10000.0, 1000);
  EXPECT_EQ(picture.columns, 1000U);
  EXPECT_DOUBLE_EQ(picture.time_step_s, 0.03);
  EXPECT_NEAR(static_cast<double>(picture.rows - 1) * picture.frequency_step_hz, 4000.0, 1e-9);
}

TEST(Spectrogram, RefusesWhatTheAnalysisRefusesAndAnEmptyPicture) {
  const std::vector<float> good = test::tone(16000, 0.2, 300.0, 0.5);
  std::vector<float> not_finite = good;
  not_finite[7] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW((void)spectrogram(good, 4000, 2000.0), RecordingError);
  // 100 samples at 16 kHz last 6.25 ms, under the 50 ms minimum.
  EXPECT_THROW((void)spectrogram(std::vector<float>(100, 0.0f), 16000, 2000.0), RecordingError);
  EXPECT_THROW((void)spectrogram(not_finite, 16000, 2000.0), RecordingError);
  // A top frequency of zero, and below it a limit of zero columns, would leave nothing to draw.
  EXPECT_THROW((void)spectrogram(good, 16000, 0.0), RecordingError);
  EXPECT_THROW((void)spectrogram(good, 16000, 2000.0, 0), RecordingError);
  // Silence draws as the level of its loudest cell everywhere.
  const Spectrogram silent = spectrogram(std::vector<float>(3200, 0.0f), 16000, 2000.0);
  // analyse_recording refuses these same 3200 zeros for their level, but the spectrogram accepts
  // them.
  EXPECT_TRUE(std::all_of(silent.levels_db.begin(), silent.levels_db.end(),
                          [](float level) { return level == 0.0f; }));
}

}  // namespace
}  // namespace tractus::recording
