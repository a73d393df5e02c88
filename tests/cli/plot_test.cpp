// Plots: the format from the extension, quoting for gnuplot, and pictures
// drawn by gnuplot from a real analysis.
#include "plot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_error.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Follows a plot from its parts to the finished picture. The first tests take the steps one by one
// on plain strings: choosing the format from the path, quoting a path, writing the gnuplot script,
// and telling a whole picture from a cut one. The later tests run plot_analysis and plot_drawing
// on real results inside a fixture that points TMPDIR at a folder of its own, so that each can
// check both the picture and that no temporary file is left.
TEST(PlotFormatFor, FollowsTheExtension) {
  EXPECT_EQ(plot_format_for("a.png"), PlotFormat::png);
  // Only the extension of the last path component counts, in upper or lower case, so the folder's
  // .svg has no say.
  EXPECT_EQ(plot_format_for("dir.svg/b.PNG"), PlotFormat::png);
  EXPECT_EQ(plot_format_for("c.Svg"), PlotFormat::svg);
  // A bare "png" has no dot and so no extension, and of "a.png.txt" only the last part counts. The
  // path with a line break is refused although its extension is a good one.
  for (const char* path : {"a.jpg", "a", "png", "a.png.txt", "line\nbreak.png"}) {
    try {
      (void)plot_format_for(path);
      ADD_FAILURE() << "accepted " << path;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::bad_option) << path;
    }
  }
}

TEST(GnuplotString, DoublesQuotesAndRefusesLineBreaks) {
  EXPECT_EQ(gnuplot_string("/tmp/a b.png"), "'/tmp/a b.png'");
  // Between gnuplot's single quotes only the single quote needs care, and it is doubled; double
  // quotes, dollar signs, backticks and backslashes must come through unchanged.
  EXPECT_EQ(gnuplot_string("it's \"x\" $HOME `id` \\n.png"), "'it''s \"x\" $HOME `id` \\n.png'");
  EXPECT_THROW(gnuplot_string("a\nb"), CommandError);
  EXPECT_THROW(gnuplot_string("a\rb"), CommandError);
  // The length of 3 keeps the zero byte inside the string; without it the string would end after
  // "a" and be accepted.
  EXPECT_THROW(gnuplot_string(std::string("a\0b", 3)), CommandError);
}

TEST(PlotScript, NamesTheOutputAndEveryDataFile) {
  const PlotData data{"/t/o.dat", "/t/a.dat", "/t/t.dat", "/t/f.dat"};
  const std::string png = plot_script(data, "/out/it's.png", PlotFormat::png);
  // The quote in the file name must arrive doubled here, which shows that the script passes its
  // paths through the quoting.
  EXPECT_THAT(png, HasSubstr("set output '/out/it''s.png'\n"));
  EXPECT_THAT(png, HasSubstr("pngcairo"));
  for (const char* file : {"'/t/o.dat'", "'/t/a.dat'", "'/t/t.dat'", "'/t/f.dat'"}) {
    EXPECT_THAT(png, HasSubstr(file));
  }
  EXPECT_THAT(plot_script(data, "x.svg", PlotFormat::svg), HasSubstr("set terminal svg"));
}

// Without an outline (a tube) the script draws the other two panels only.
TEST(PlotScript, LeavesOutTheOutlineAPlotHasNot) {
  // An empty first path means that there is no outline; the other three files are still drawn.
  const PlotData data{"", "/t/a.dat", "/t/t.dat", "/t/f.dat"};
  const std::string svg = plot_script(data, "tube.svg", PlotFormat::svg);
  // With one panel fewer the layout goes from 1,3 to 1,2; the last check of this test holds the
  // full layout against it.
  EXPECT_THAT(svg, HasSubstr("set multiplot layout 1,2\n"));
  EXPECT_THAT(svg, HasSubstr("size 1000,500"));
  EXPECT_THAT(svg, Not(HasSubstr("outline")));
  EXPECT_THAT(svg, HasSubstr("'/t/a.dat'"));
  EXPECT_THAT(svg, HasSubstr("'/t/t.dat'"));
  EXPECT_THAT(
      plot_script({"/t/o.dat", "/t/a.dat", "/t/t.dat", "/t/f.dat"}, "v.svg", PlotFormat::svg),
      HasSubstr("set multiplot layout 1,3\n"));
}

TEST(PictureComplete, NeedsTheEndOfItsFormat) {
  // The length is given because the bytes start with zeros, which would end a plain C string at
  // once: four zeros, the four letters and four more bytes make 12.
  const std::string png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  const std::string png = "\x89PNG\r\n\x1a\n...chunks..." + png_end;
  EXPECT_TRUE(picture_complete(png, PlotFormat::png));
  // One missing byte is enough to make the picture incomplete.
  EXPECT_FALSE(picture_complete(png.substr(0, png.size() - 1), PlotFormat::png));
  EXPECT_FALSE(picture_complete(png.substr(0, png.size() / 2), PlotFormat::png));
  EXPECT_FALSE(picture_complete("", PlotFormat::png));
  EXPECT_TRUE(picture_complete("<svg>\n<g/>\n</svg>\n\n", PlotFormat::svg));
  EXPECT_FALSE(picture_complete("<svg>\n<g/>\n</sv", PlotFormat::svg));
  // The closing tag has to come last, with at most white space such as the line breaks above after
  // it; finding it somewhere in the text is not enough.
  EXPECT_FALSE(picture_complete("<svg></svg><g>", PlotFormat::svg));
}

// Runs a real analysis of one fixed shape with the data of the source tree. Both text outputs go
// to the same sink, since the tests use only the returned result.
analysis::AnalysisResult vowel() {
  analysis::Analysis analysis({fs::path(TRACTUS_SOURCE_DIR)});
  analysis::AnalysisInput input{
      {1, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, {2, 2, -1, 0, 1, 0, 0, 0}};
  NullSink sink;
  return analysis.analyse(input, sink, sink);
}

// Reads in binary so that the bytes of a PNG can be compared exactly. A file that cannot be opened
// gives an empty string, so a picture that was never drawn shows up as a failed comparison in the
// caller.
std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs in a temporary folder of its own, which is also the temporary folder
// of the plot, so that what the plot leaves behind can be seen.
class PlotAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before TMPDIR is changed, because temp_directory_path reads that variable.
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("tractus-plot-test-" + std::to_string(getpid()));
    fs::create_directories(folder_ / "tmp");
    const char* previous = std::getenv("TMPDIR");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    if (previous != nullptr) previous_tmpdir_ = previous;
    setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, not left empty, so that later tests in
    // this process see the environment they would have had.
    if (previous_tmpdir_) {
      setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    fs::remove_all(folder_);
  }
  // Pictures are written to folder_ itself, beside "tmp", so anything found in "tmp" was left
  // there by the plot.
  bool temporary_folder_empty() const { return fs::is_empty(folder_ / "tmp"); }
  fs::path folder_;
  std::optional<std::string> previous_tmpdir_;
};

TEST_F(PlotAnalysis, DrawsPngAndSvgAndCleansUp) {
  const analysis::AnalysisResult result = vowel();
  // The quote and the spaces take the quoting rules all the way through gnuplot.
  const fs::path png = folder_ / "it's a vowel.png";
  plot_analysis(result, png);
  EXPECT_EQ(contents(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const fs::path svg = folder_ / "vowel.svg";
  plot_analysis(result, svg);
  const std::string picture = contents(svg);
  EXPECT_THAT(picture, HasSubstr("<svg"));
  // An SVG keeps its labels as text, so what was drawn can be searched for; of the PNG only the
  // signature is compared.
  EXPECT_THAT(picture, HasSubstr("Transfer function"));
  EXPECT_THAT(picture, HasSubstr("F3"));
  EXPECT_TRUE(temporary_folder_empty());
}

// A tube's drawing holds its sections in single precision, as the analysis
// does, and its transfer function; the picture shows no outline.
TEST_F(PlotAnalysis, DrawsATubeWithoutOutline) {
  analysis::TubeInput tube;
  tube.lengths = {8.5, 8.5};
  tube.areas = {1.0, 7.1};
  NullSink sink;
  const analysis::TubeResult result = analysis::analyse_tube(tube, {}, sink);
  const Drawing drawing = drawing_of(tube, result);
  EXPECT_TRUE(drawing.inner_outline.empty());
  // The size has to be certain before the elements are indexed, hence ASSERT and not EXPECT.
  ASSERT_EQ(drawing.area_function.size(), 2u);
  // 7.1 has no exact binary form, so a value kept in double precision would differ from 7.1f. The
  // 8.5 below is exact in both precisions and checks the value alone.
  EXPECT_EQ(drawing.area_function[1].area, 7.1f);
  EXPECT_EQ(drawing.area_function[1].length, 8.5f);
  EXPECT_EQ(drawing.levels_db, result.levels);
  EXPECT_EQ(drawing.formants_hz, result.formant_freqs);

  const fs::path svg = folder_ / "tube.svg";
  plot_drawing(drawing, svg);
  const std::string picture = contents(svg);
  EXPECT_THAT(picture, HasSubstr("Area function"));
  EXPECT_THAT(picture, HasSubstr("F2"));
  EXPECT_THAT(picture, Not(HasSubstr("Mid-sagittal outline")));
  EXPECT_TRUE(temporary_folder_empty());
  // An articulatory shape's drawing keeps only the outline points in use.
  const analysis::AnalysisResult shape = vowel();
  EXPECT_EQ(drawing_of(shape).inner_outline.size(),
            static_cast<std::size_t>(shape.outline_point_count));
}

TEST_F(PlotAnalysis, UnwritablePictureIsAWriteFailureAndCleansUp) {
  // A missing folder and a folder in place of the picture are both seen
  // before gnuplot starts.
  fs::create_directories(folder_ / "taken.png");
  // "missing" is never created, while "taken.png" was made as a folder above. Both give the same
  // exit code, so the message is what tells the two causes apart.
  const std::vector<std::pair<fs::path, const char*>> cases{
      {folder_ / "missing" / "a.png", "no such folder"}, {folder_ / "taken.png", "it is a folder"}};
  for (const auto& [path, message] : cases) {
    try {
      plot_analysis(vowel(), path);
      ADD_FAILURE() << "drew " << path;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::write_failed);
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
    EXPECT_TRUE(temporary_folder_empty());
  }
}

}  // namespace
}  // namespace tractus::cli
