// A small articulatory model written in the exact model-file format, with
// every field open to change so that a test can break one thing at a time.
//
// Geometry of the default model: three larynx-side lines, no polar line and
// seven lip-side lines, all pointing up (+y) and stacked along -x. Tongue
// lines 3 to 10 (1-based) carry a tongue 2 model units and a wall 6 model
// units from the inner end, so the tract is a straight duct 4 model units
// (2.2 cm) wide, closed by a lip tube of half-sizes 2 and 2.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tractus::analysis::testing {

struct GroupFixture {
  int kind_code = 1;
  int factor_count = 0;
  int first_field = 0;
  int second_field = 0;
  int comment_lines = 1;
  std::vector<float> means;
  std::vector<float> deviations;
  std::vector<std::vector<float>> loadings;
  int variable_count() const { return static_cast<int>(means.size()); }
};

struct ModelFixture {
  int larynx_side_lines = 3;
  int polar_lines = 0;
  int lip_side_lines = 7;
  float grid_spacing = 1.0f;
  float first_angle = 90.0f;
  float angle_step = -20.0f;
  int origin_x = 10;
  int origin_y = 10;
  float length_scale = 1.0f;
  float lip_scale = 0.0f;
  std::vector<std::pair<float, float>> power_laws;  // multiplier, exponent per grid line
  GroupFixture lip;
  GroupFixture tongue;
  GroupFixture larynx;
  float lip_ref_x = 2.5f;
  float lip_ref_y = 12.2f;
  int wall_comment_lines = 0;
  std::vector<float> walls;
  /// Text appended after the record it follows, e.g. blank lines.
  std::string after_grid_record;

  ModelFixture() {
    power_laws.assign(10, {1.0f, 1.0f});
    lip.factor_count = 3;
    lip.means = {0.0f, 1.0f, 2.0f, 2.0f};
    lip.deviations = {0.1f, 0.5f, 0.5f, 0.5f};
    lip.loadings.assign(4, {0.0f, 1.0f, 0.0f});
    tongue.factor_count = 4;
    tongue.first_field = 3;
    tongue.second_field = 10;
    tongue.comment_lines = 2;
    tongue.means.assign(9, 1.0f);
    tongue.deviations.assign(9, 0.5f);
    tongue.loadings.assign(9, {0.0f, 1.0f, 0.0f, 0.0f});
    larynx.factor_count = 2;
    larynx.comment_lines = 0;
    larynx.means = {0.0f, 2.0f, 1.0f, 2.0f, 3.0f};
    larynx.deviations.assign(5, 0.1f);
    larynx.loadings.assign(5, {0.0f, 1.0f});
    walls.assign(8, 3.0f);
  }

  std::string text() const {
    std::ostringstream out;
    for (int i = 0; i < 9; ++i) out << "free text line " << i + 1 << "\n";
    out << larynx_side_lines << ' ' << polar_lines << ' ' << lip_side_lines << ' ' << grid_spacing
        << ' ' << first_angle << ' ' << angle_step << ' ' << origin_x << ' ' << origin_y << "\n"
        << after_grid_record;
    out << "length scale, lip scale\n" << length_scale << ' ' << lip_scale << "\n";
    out << "grid line, multiplier, exponent\n";
    for (std::size_t i = 0; i < power_laws.size(); ++i) {
      out << i + 1 << ' ' << power_laws[i].first << ' ' << power_laws[i].second << "\n";
    }
    out << "factor groups\n-------------\n";
    write_group(out, lip, "lip", true);
    write_group(out, tongue, "tongue", false);
    write_group(out, larynx, "larynx", false);
    out << walls.size() << " 0 0 0 0 " << wall_comment_lines << "\n";
    for (int i = 0; i < wall_comment_lines; ++i) out << "wall comment\n";
    out << "wall heading\n-----\n";
    for (std::size_t j = 0; j < walls.size(); ++j)
      out << "w" << j << (j + 1 < walls.size() ? ' ' : '\n');
    out << "distances\n----\n\n";
    for (float w : walls) out << w << "\n";
    return out.str();
  }

 private:
  void write_group(std::ostringstream& out, const GroupFixture& g, const char* name,
                   bool with_reference) const {
    const int width = static_cast<int>(g.loadings.empty() ? 0 : g.loadings[0].size());
    out << g.variable_count() << ' ' << g.kind_code << ' ' << g.first_field << ' ' << g.second_field
        << ' ' << g.factor_count << ' ' << g.comment_lines << "\n";
    for (int i = 0; i < g.comment_lines; ++i) out << "comment on the " << name << " group\n";
    out << name << " variables\n=========\n";
    for (int v = 0; v < g.variable_count(); ++v) out << name << "_variable_" << v << "\n";
    out << "factors\n";
    for (int k = 0; k < width; ++k) out << "factor" << k << ' ';
    out << "\n----\nmeans\n";
    for (float m : g.means) out << m << "\n";
    out << "deviations\n";
    for (float d : g.deviations) out << d << "\n";
    out << "reference or loadings\n";
    if (with_reference) out << lip_ref_x << ' ' << lip_ref_y << "\nx\nloadings\n----\n";
    for (const auto& row : g.loadings) {
      for (float l : row) out << l << ' ';
      out << "9.5 unused factor\n";
    }
    for (int v = 0; v < g.variable_count() + 1; ++v) out << "unused table row " << v << "\n";
    out << "end of " << name << "\n\n";
  }
};

}  // namespace tractus::analysis::testing
