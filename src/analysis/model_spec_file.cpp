/*
 * Reads the articulatory model's text file into a `ModelSpec` and converts that to model units.
 * `ByteScanner` walks the bytes with one forward position, `ModelReader` turns each failed read
 * into an `AnalysisError` naming the file and line, and `read_model_spec` follows the fixed
 * layout: grid, power laws, lip, tongue and larynx groups, wall distances. The layout is
 * positional, so each skip and read depends on where the one before it stopped. Counts taken from
 * the file are tested before they bound a loop that writes into the spec. `normalise_model_spec`
 * is a separate second step, as reading leaves the values in the file's units.
 */
#include "model_spec_file.hpp"

#include <cmath>
#include <initializer_list>
#include <string>

#include "decimal_text.hpp"
#include "messages.hpp"
#include "numeric.hpp"

namespace tractus::analysis {

namespace {

bool is_blank(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
         character == '\v' || character == '\f';
}

}  // namespace

void ByteScanner::skip_white_space() {
  while (position_ < bytes_.size() && is_blank(bytes_[position_])) ++position_;
}

// An int reads as "%d", a float as "%f" (from_chars' general format: fixed
// or scientific notation).
template <class Number>
bool ByteScanner::read_number(Number& value) {
  // White space stays skipped even if the number then fails to parse, so `line_number` gives the
  // line of the offending text.
  skip_white_space();
  std::size_t start = position_;
  if (start < bytes_.size() && bytes_[start] == '+') ++start;  // from_chars takes '-' only
  const char* first = bytes_.data() + start;
  const char* last = bytes_.data() + bytes_.size();
  // Only one sign is allowed: "+5" reads as 5 and "-5" as -5, but "+-5" is refused here, since the
  // parser alone would accept its "-5".
  if (first < last && *first == '-' && start != position_) return false;  // "+-"
  Number parsed{};
  const auto [end, error] = read_decimal(first, last, parsed);
  // On failure `value` keeps its old content and the position stays at the start of the number,
  // before any plus sign.
  if (error != std::errc{}) return false;
  value = parsed;
  // The position moves to where parsing stopped, not to the next blank, so the rest of a longer
  // token is left for the next read.
  position_ = static_cast<std::size_t>(end - bytes_.data());
  return true;
}

bool ByteScanner::read_int(int& value) { return read_number(value); }

bool ByteScanner::read_float(float& value) { return read_number(value); }

// Passes over one run of non-blank characters without keeping it. It fails only when nothing but
// white space is left.
bool ByteScanner::read_word() {
  skip_white_space();
  if (position_ >= bytes_.size()) return false;
  while (position_ < bytes_.size() && !is_blank(bytes_[position_])) ++position_;
  return true;
}

// Counts from the current position, so the first line skipped may be just the rest of a line. A
// count of 0 or less does nothing, and a last line without a line end moves the position to the
// end of the bytes.
void ByteScanner::skip_lines(long long n) {
  for (long long remaining = n; remaining > 0 && position_ < bytes_.size(); --remaining) {
    const auto newline = bytes_.find('\n', position_);
    position_ = newline == std::string_view::npos ? bytes_.size() : newline + 1;
  }
}

// Counts from 1 by going through all bytes up to the position. That cost is paid only when a
// refusal is worded.
int ByteScanner::line_number() const {
  int line = 1;
  for (std::size_t i = 0; i < position_ && i < bytes_.size(); ++i) line += bytes_[i] == '\n';
  return line;
}

namespace {

/// The model file's reads, each refusing the file when it cannot be done.
class ModelReader {
 public:
  ModelReader(std::string_view bytes, std::string_view file) : scanner_(bytes), file_(file) {}

  void skip(long long lines) { scanner_.skip_lines(lines); }

  /// One record of integers ending in a line end ("%d %d ...\n").
  void integers(std::initializer_list<int*> fields, std::string_view what) {
    // The fields are filled in file order, so those before a failing one have already been written
    // when the exception leaves.
    for (int* field : fields) {
      if (!scanner_.read_int(*field)) refuse_at("expected an integer (" + std::string(what) + ")");
    }
    // Passes the line end and any blank lines after it, like the "\n" of a scanf format. A
    // following `skip` therefore counts from the next line that holds text.
    scanner_.skip_white_space();
  }

  void floats(std::initializer_list<float*> fields, std::string_view what) {
    for (float* field : fields) {
      if (!scanner_.read_float(*field)) refuse_at("expected a number (" + std::string(what) + ")");
    }
    scanner_.skip_white_space();
  }

  // Also passes the white space after the number, so a list of values may be spread over several
  // lines.
  void float_value(float& field, std::string_view what) { floats({&field}, what); }

  void words(int count, std::string_view what) {
    for (int i = 0; i < count; ++i) {
      if (!scanner_.read_word()) refuse_at("ends early (" + std::string(what) + ")");
    }
    scanner_.skip_white_space();
  }

  [[noreturn]] void refuse(const std::string& detail) const {
    throw AnalysisError(messages::model_file_problem(file_, detail));
  }

 private:
  [[noreturn]] void refuse_at(const std::string& detail) const {
    refuse(detail + " at line " + std::to_string(scanner_.line_number()) + ".");
  }

  ByteScanner scanner_;
  // Only a view: the name's text must outlive the reader.
  std::string_view file_;
};

// The six integers of a group header, in file order. The two middle fields are used for the tongue
// group only, as its first and last grid line counted from 1.
struct GroupHeader {
  int variable_count = 0;
  int kind_code = 0;
  int first_field = 0;
  int second_field = 0;
  int factor_count = 0;
  int comment_lines = 0;
};

GroupHeader read_group_header(ModelReader& reader, std::string_view what) {
  GroupHeader header;
  reader.integers({&header.variable_count, &header.kind_code, &header.first_field,
                   &header.second_field, &header.factor_count, &header.comment_lines},
                  what);
  return header;
}

/// The factor test of a group header: the kind code must be 1 and the
/// factors must cover the group's parameters.
void test_factors(const GroupHeader& header, int loading_width, std::string_view message) {
  // More factors than needed are accepted; `read_group_body` then reads the first `loading_width`
  // loadings of each row.
  if (header.kind_code != 1 || header.factor_count < loading_width) {
    throw AnalysisError(std::string(message));
  }
}

void check_variable_count(const ModelReader& reader, int count, int fewest, int most,
                          std::string_view group) {
  // Must run before `read_group_body`, which uses the count unchecked as the bound for writing
  // means, deviations and loadings.
  if (count < fewest || count > most) {
    reader.refuse("the " + std::string(group) + " group has " + std::to_string(count) +
                  " variables; it needs " +
                  (fewest == most ? std::to_string(fewest)
                                  : std::to_string(fewest) + " to " + std::to_string(most)) +
                  ".");
  }
}

/// The body of a factor group after its header and the factor test: names,
/// means, deviations, (for the lip group the reference point), loadings.
// reader.floats writes through both lip reference pointers.
// NOLINTBEGIN(readability-non-const-parameter)
void read_group_body(ModelReader& reader, const GroupHeader& header, int loading_width,
                     FactorGroup& group, float* lip_ref_x, float* lip_ref_y) {
  // NOLINTEND(readability-non-const-parameter)
  const int count = header.variable_count;
  group.variable_count = count;
  // Widened before adding, because the count comes from the file and may be close to the largest
  // int.
  reader.skip(static_cast<long long>(header.comment_lines) + 2);
  reader.words(count, "variable names");
  reader.skip(1);
  reader.words(loading_width, "factor names");
  reader.skip(2);
  for (int v = 0; v < count; ++v) reader.float_value(group.means[v], "means");
  reader.skip(1);
  for (int v = 0; v < count; ++v) reader.float_value(group.deviations[v], "deviations");
  reader.skip(1);
  // The two pointers go together: both are set for the lip group and both are null for the others,
  // whose files have no such record at this place.
  if (lip_ref_x != nullptr) {
    reader.floats({lip_ref_x, lip_ref_y}, "lip reference point");
    reader.skip(3);
  }
  for (int v = 0; v < count; ++v) {
    for (int k = 0; k < loading_width; ++k) reader.float_value(group.loadings[v][k], "loadings");
    // Drops what follows the loadings that were read. Each read has already passed the white space
    // after its number, so if nothing follows on the row, the next line with text is the one
    // dropped.
    reader.skip(1);
  }
  reader.skip(count + 1);
  reader.skip(2);
}

}  // namespace

ModelSpec read_model_spec(std::string_view bytes, std::string_view file) {
  ModelSpec spec;
  ModelReader reader(bytes, file);

  reader.skip(9);
  reader.integers({&spec.larynx_side_lines, &spec.polar_lines, &spec.lip_side_lines}, "grid");
  reader.floats({&spec.grid_spacing, &spec.first_angle, &spec.angle_step}, "grid");
  reader.integers({&spec.origin_x, &spec.origin_y}, "grid origin");
  // Tested one by one, since a negative region could hide in an acceptable sum: 20, -5 and 10 add
  // up to 25.
  if (spec.larynx_side_lines < 0 || spec.polar_lines < 0 || spec.lip_side_lines < 0) {
    reader.refuse("a grid region has a negative number of lines.");
  }
  // Summed in a wider type, as three large ints could overflow before the capacity test sees them.
  const long long grid_lines =
      static_cast<long long>(spec.larynx_side_lines) + spec.polar_lines + spec.lip_side_lines;
  // Must come before the power-law loop, which writes one multiplier and one exponent per grid
  // line.
  if (grid_lines > grid_line_capacity) {
    reader.refuse(std::to_string(grid_lines) + " grid lines exceed the capacity of " +
                  std::to_string(grid_line_capacity) + ".");
  }
  const int line_count = static_cast<int>(grid_lines);

  reader.skip(1);
  reader.floats({&spec.length_scale, &spec.lip_scale}, "scales");
  reader.skip(1);
  for (int i = 0; i < line_count; ++i) {
    // The printed line number is read only to get past it; a row's place in the file decides its
    // index.
    int ignored_line_number = 0;
    reader.integers({&ignored_line_number}, "power law");
    reader.floats({&spec.area_multiplier[i], &spec.area_exponent[i]}, "power law");
  }
  reader.skip(2);

  const GroupHeader lip = read_group_header(reader, "lip group header");
  test_factors(lip, 3, messages::lip_factors_missing);
  check_variable_count(reader, lip.variable_count, lip_variable_count, lip_variable_count, "lip");
  read_group_body(reader, lip, 3, spec.lip_group, &spec.lip_ref_x, &spec.lip_ref_y);

  const GroupHeader tongue = read_group_header(reader, "tongue group header");
  test_factors(tongue, 4, messages::tongue_factors_missing);
  // The lines of the file may be any int, so they are made 0-based in a
  // wider type and stored once they lie within the grid.
  const long long first = static_cast<long long>(tongue.first_field) - 1;
  const long long last = static_cast<long long>(tongue.second_field) - 1;
  // The two sections before the first tongue line use the power laws of the
  // two grid lines before it; an empty range (last = first - 1) is allowed.
  if (first < 2 || first >= line_count || last < first - 1 || last >= line_count) {
    reader.refuse("tongue lines " + std::to_string(tongue.first_field) + " to " +
                  std::to_string(tongue.second_field) + " must lie within grid lines 3 to " +
                  std::to_string(line_count) + ".");
  }
  spec.first_tongue_line = static_cast<int>(first);
  spec.last_tongue_line = static_cast<int>(last);
  const int tongue_lines = static_cast<int>(last - first + 1);
  if (tongue_lines > max_tongue_lines) {
    reader.refuse(std::to_string(tongue_lines) + " tongue lines exceed the outline capacity of " +
                  std::to_string(max_tongue_lines) + ".");
  }
  // The least count depends on the range just read: 25 tongue lines need at least 26 variables.
  check_variable_count(reader, tongue.variable_count, tongue_lines + 1, tongue_variable_capacity,
                       "tongue");
  read_group_body(reader, tongue, 4, spec.tongue_group, nullptr, nullptr);

  const GroupHeader larynx = read_group_header(reader, "larynx group header");
  test_factors(larynx, 2, messages::larynx_factors_missing);
  check_variable_count(reader, larynx.variable_count, larynx_variable_count, larynx_variable_count,
                       "larynx");
  read_group_body(reader, larynx, 2, spec.larynx_group, nullptr, nullptr);

  int ignored[4] = {};
  int comment_lines = 0;
  reader.integers(
      {&spec.wall_count, &ignored[0], &ignored[1], &ignored[2], &ignored[3], &comment_lines},
      "wall header");
  // Each tongue line needs a wall distance, so 25 tongue lines refuse a count of 24. The upper
  // bound protects the array filled below.
  if (spec.wall_count < tongue_lines || spec.wall_count > wall_distance_capacity) {
    reader.refuse(std::to_string(spec.wall_count) + " wall distances; the model needs " +
                  std::to_string(tongue_lines) + " to " + std::to_string(wall_distance_capacity) +
                  ".");
  }
  reader.skip(static_cast<long long>(comment_lines) + 2);
  reader.words(spec.wall_count, "wall names");
  reader.skip(3);
  for (int j = 0; j < spec.wall_count; ++j) {
    reader.float_value(spec.wall_distances[j], "wall distances");
  }
  return spec;
}

// Converts in place and must run exactly once per spec: a second call would scale the values
// again.
void normalise_model_spec(ModelSpec& spec) {
  // Comes first because every division by `length_scale` below needs the converted scale.
  spec.length_scale = to_float32(static_cast<double>(spec.length_scale) * model_unit);
  // A lip scale of 0 or NaN falls back to the length scale, which is already converted and so must
  // not be multiplied by `model_unit` again.
  if (spec.lip_scale == 0.0f || std::isnan(spec.lip_scale)) {
    spec.lip_scale = spec.length_scale;
  } else {
    spec.lip_scale = to_float32(static_cast<double>(spec.lip_scale) * model_unit);
  }
  const double length_scale = spec.length_scale;
  // Uses the origin from the file, so it must run before the origin is replaced at the end. With a
  // reference of 100, an origin of 20 and a converted scale of 40, the result is 2.
  spec.lip_ref_x = to_float32((spec.lip_ref_x - static_cast<double>(spec.origin_x)) / length_scale);
  spec.lip_ref_y = to_float32((spec.lip_ref_y - static_cast<double>(spec.origin_y)) / length_scale);
  spec.lip_offset = to_float32(0.8 / static_cast<double>(model_unit));

  FactorGroup& lip = spec.lip_group;
  for (int v = 0; v < lip.variable_count; ++v) {
    // The first two lip variables use the length scale, the others the lip scale.
    const double scale = v < 2 ? length_scale : static_cast<double>(spec.lip_scale);
    lip.means[v] = to_float32(lip.means[v] / scale);
    lip.deviations[v] = to_float32(lip.deviations[v] / scale);
  }
  for (FactorGroup* group : {&spec.tongue_group, &spec.larynx_group}) {
    for (int v = 0; v < group->variable_count; ++v) {
      group->means[v] = to_float32(group->means[v] / length_scale);
      group->deviations[v] = to_float32(group->deviations[v] / length_scale);
    }
  }
  // Only the `wall_count` distances that were read are converted, with the same scale as the
  // tongue, so that both stay comparable.
  for (int j = 0; j < spec.wall_count; ++j) {
    spec.wall_distances[j] = to_float32(spec.wall_distances[j] / length_scale);
  }
  // Everything relative to the file's origin is now in model units, so the
  // origin moves into the drawing's own frame.
  spec.origin_x = drawing_origin;
  spec.origin_y = drawing_origin;
}

}  // namespace tractus::analysis
