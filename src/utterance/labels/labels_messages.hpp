// Every text the label writers show: the refusals of a TextGrid that
// cannot be written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tractus::utterance::labels_messages {

inline constexpr std::string_view grid_times =
    "the TextGrid must end after it starts, at finite times";
inline std::string interval_outside(std::string_view tier, std::size_t number) {
  return "tier '" + std::string(tier) + "', interval " + std::to_string(number) +
         ": it must end after it starts, within the grid, and start where the one before it "
         "ends or later";
}
inline std::string point_outside(std::string_view tier, std::size_t number) {
  return "tier '" + std::string(tier) + "', point " + std::to_string(number) +
         ": it must lie within the grid, after the point before it";
}

}  // namespace tractus::utterance::labels_messages
