// Copies of many recordings at once: each the same as alone, a refused
// recording beside the others, and a batch the caller stops.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "copy_fixture.hpp"
#include "tractus/copy.hpp"

namespace tractus::copy {
namespace {

using test::data_folders;
using test::recording_rate;
using test::spoken;

// The batch runs on two threads while each recording is copied alone on one, so equal scores show
// that neither the neighbours nor the thread count changes a copy. The silent recording sits
// between the two good ones, so its refusal has a copy on either side that must survive it.
TEST(CopyBatch, EachCopyIsTheCopyOfItsRecordingAloneAndARefusalLetsTheOthersGoOn) {
  const std::vector<float> first = spoken("AY1 W UH1 D");
  const std::vector<float> second = spoken("HH AW1 AA1 R Y UW1", "female");
  const std::vector<float> silence(8000, 0.0f);
  const std::vector<BatchRecording> recordings{
      {first, recording_rate}, {silence, recording_rate}, {second, recording_rate}};
  std::size_t last_done = 0;
  const std::vector<BatchCopy> copies =
      copy_batch(recordings, data_folders(), {}, 2, [&](std::size_t done, std::size_t total) {
        // The total is the number of recordings, refused ones included. The count done may repeat
        // between calls but must not fall.
        EXPECT_EQ(total, 3U);
        EXPECT_GE(done, last_done);
        last_done = done;
      });
  ASSERT_EQ(copies.size(), 3U);
  EXPECT_EQ(last_done, 3U);
  CopySettings alone;
  alone.threads = 1;
  for (const std::size_t i : {0U, 2U}) {
    ASSERT_TRUE(copies[i].copy) << copies[i].refusal;
    EXPECT_TRUE(copies[i].refusal.empty());
    const CopyResult single =
        copy_recording(recordings[i].samples, recording_rate, data_folders(), alone);
    EXPECT_EQ(copies[i].copy->score, single.score) << i;
    EXPECT_EQ(copies[i].copy->speaker, single.speaker);
  }
  EXPECT_FALSE(copies[1].copy);
  // A refusal arrives as text in its own slot, with no copy beside it, instead of as an exception
  // from the whole call.
  EXPECT_NE(copies[1].refusal.find("holds only silence"), std::string::npos) << copies[1].refusal;
  EXPECT_TRUE(copy_batch({}, data_folders()).empty());
}

TEST(CopyBatch, WhatTheWaitingCallerThrowsStopsTheBatch) {
  const std::vector<float> speech = spoken("HH AW1 AA1 R Y UW1 _ T AH0 D EY1");
  const std::vector<BatchRecording> recordings(6, {speech, recording_rate});
  int calls = 0;
  EXPECT_THROW((void)copy_batch(recordings, data_folders(), {}, 2,
                                [&](std::size_t, std::size_t) {
                                  // Throwing on the second of at least two calls stops the batch
                                  // after it has begun reporting progress, and the exception must
                                  // come out with its own type.
                                  if (++calls == 2) throw std::runtime_error("stop");
                                }),
               std::runtime_error);
  // The next batch is whole.
  const std::vector<BatchCopy> copies =
      copy_batch(std::span(recordings).first(1), data_folders(), {}, 1);
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_TRUE(copies[0].copy);
}

}  // namespace
}  // namespace tractus::copy
