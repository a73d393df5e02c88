// What the front ends make of a copy: the rate it is spoken at, its frame
// table and the TextGrid of its labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tractus/copy.hpp"

namespace tractus::copy {
namespace {

using recording::FrameLabel;

// A tie between two offered rates goes to the higher one. 12999 lies 2999 from 10000 and 3001 from
// 16000, so it goes down; 13000 lies 3000 from both and goes up. 19025, 33075 and 46050 are the
// other midpoints. Rates beyond either end take the end's rate, as 8000 and 96000 do.
TEST(CopyRate, IsTheRecordingsWhereOfferedElseTheNearestOffered) {
  const struct {
    int recording;
    int copy;
  } cases[] = {{8000, 10000},  {10000, 10000}, {11025, 10000}, {12999, 10000}, {13000, 16000},
               {16000, 16000}, {19025, 22050}, {22050, 22050}, {32000, 22050}, {33075, 44100},
               {44100, 44100}, {46050, 48000}, {48000, 48000}, {96000, 48000}};
  for (const auto& c : cases) EXPECT_EQ(copy_rate_hz(c.recording), c.copy) << c.recording;
}

// Three frames: silence, voiced (fitted), unvoiced with a constriction.
CopyResult small_copy() {
  CopyResult copy;
  copy.duration_s = 0.037;
  const double nan = std::nan("");
  CopyFrame silent;
  silent.time_s = 0.005;
  silent.intensity_db = 20.5;
  silent.recording_formants_hz = {nan, nan, nan, nan};
  silent.copy_formants_hz = {nan, nan, nan};
  // Starting from the silent frame keeps the fields that it leaves at their defaults, such as the
  // noise centroid and the constriction, which the table must show as empty.
  CopyFrame voiced = silent;
  voiced.time_s = 0.015;
  voiced.label = FrameLabel::voiced;
  voiced.f0_hz = 120.25;
  voiced.intensity_db = 70.0;
  voiced.recording_formants_hz = {700.0, 1200.0, 2500.0, 3500.0};
  voiced.copy_formants_hz = {705.5, 1190.0, 2510.0};
  voiced.parameters = {1.0, -0.5, 0.25, 0.0, 0.1, -0.2, 0.3};
  voiced.slow_area_cm2 = 0.05;
  voiced.pulse_area_cm2 = 0.2;
  // The noise starts from the voiced frame, so it carries over the 70 dB and the seven parameters.
  // What a noise has not got, its F0 and its copied formants, must be set back to NaN here.
  CopyFrame noise = voiced;
  noise.time_s = 0.025;
  noise.label = FrameLabel::unvoiced;
  noise.f0_hz = nan;
  noise.noise_centroid_hz = 4500.0;
  noise.recording_formants_hz = {nan, 1800.0, 2600.0, nan};
  noise.copy_formants_hz = {nan, nan, nan};
  noise.constriction_cm = 14.5;
  noise.slow_area_cm2 = 0.3;
  noise.pulse_area_cm2 = 0.0;
  copy.frames = {silent, voiced, noise};
  return copy;
}

TEST(FrameTable, HasAColumnPerMeasureAndLeavesMissingValuesEmpty) {
  // A NaN becomes an empty field between its commas, so every row keeps all its columns, while a
  // true zero is written as 0. The silent row therefore has zeros for the parameters and both
  // glottal areas but nothing for its formants.
  EXPECT_EQ(frame_table_csv(small_copy()),
            "time_s,label,f0_hz,intensity_db,noise_centroid_hz,F1_hz,F2_hz,F3_hz,F4_hz,"
            "copy_F1_hz,copy_F2_hz,copy_F3_hz,jaw,tongue_body,tongue_shape,tongue_tip,"
            "lip_height,lip_protrusion,larynx_height,constriction_cm,TAg0_cm2,TAgP_cm2\n"
            "0.005,silence,,20.5,,,,,,,,,0,0,0,0,0,0,0,,0,0\n"
            "0.015,voiced,120.25,70,,700,1200,2500,3500,705.5,1190,2510,1,-0.5,0.25,0,0.1,-0.2,"
            "0.3,,0.05,0.2\n"
            "0.025,unvoiced,,70,4500,,1800,2600,,,,,1,-0.5,0.25,0,0.1,-0.2,0.3,14.5,0.3,0\n");
}

TEST(LabelsTextGrid, JoinsTheRunsOfALabelAndReachesTheEndOfTheRecording) {
  CopyResult copy = small_copy();
  // The frames become silence, voiced, voiced, unvoiced at 5, 15, 25 and 35 ms. The two voiced
  // ones must join into one interval, which leaves three.
  copy.frames.insert(copy.frames.begin() + 2, copy.frames[1]);
  copy.frames[2].time_s = 0.025;
  copy.frames[3].time_s = 0.035;
  copy.duration_s = 0.0432;
  const std::string grid = labels_textgrid(copy);
  EXPECT_NE(grid.find("name = \"labels\"\n        xmin = 0\n        xmax = 0.0432\n"
                      "        intervals: size = 3\n"),
            std::string::npos)
      << grid;
  // A border lies halfway between the frames on either side of it: 0.01 between 0.005 and 0.015,
  // then 0.03 between 0.025 and 0.035. The last interval runs on to the duration, 0.0432, so that
  // the tier has no gap at its end.
  EXPECT_NE(grid.find("xmin = 0\n            xmax = 0.01\n            text = \"silence\""),
            std::string::npos);
  EXPECT_NE(grid.find("xmin = 0.01\n            xmax = 0.03\n            text = \"voiced\""),
            std::string::npos);
  EXPECT_NE(grid.find("xmin = 0.03\n            xmax = 0.0432\n            text = \"unvoiced\""),
            std::string::npos);
}

}  // namespace
}  // namespace tractus::copy
