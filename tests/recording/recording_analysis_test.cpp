#include <gtest/gtest.h>

#include "tractus/recording.hpp"

TEST(RecordingAnalysis, Placeholder) { SUCCEED(); }
