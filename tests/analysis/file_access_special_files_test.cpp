// Data files that are not plain files of a sensible size: a FIFO, a device,
// a folder or a huge file in place of a data file is refused at once, with
// its path, and the next call with the right file gives the right result.
// A reader that opened a FIFO would wait for a writer forever and one that
// read a device would read until memory runs out, so these tests run under
// a timeout of a few seconds instead of asserting times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "analysis_driver.hpp"
#include "file_access.hpp"

namespace tractus::analysis {
namespace {

namespace fs = std::filesystem;

enum class Kind { fifo, device, folder, oversized };

struct KindCase {
  Kind kind;
  const char* name;
  const char* reason;  ///< what the refusal says about the file
};

constexpr KindCase kinds[] = {
    {Kind::fifo, "a FIFO", "is not a regular file but a FIFO"},
    {Kind::device, "a link to /dev/zero", "is not a regular file but a device"},
    {Kind::folder, "a folder", "is not a regular file but a folder"},
    {Kind::oversized, "a file over 16 MB", "is larger than 16 MB"},
};

class SpecialDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("tractus_special_files_" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(TRACTUS_SOURCE_DIR) / "data", folder / "data", fs::copy_options::recursive);
    aside = folder / "aside";
  }
  void TearDown() override { fs::remove_all(folder); }

  /// Moves the file at `relative` aside and puts `kind` in its place.
  fs::path replace(const std::string& relative, Kind kind) {
    const fs::path path = folder / relative;
    fs::rename(path, aside);
    switch (kind) {
      case Kind::fifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::device:
        fs::create_symlink("/dev/zero", path);
        break;
      case Kind::folder:
        fs::create_directories(path / "inside");
        break;
      case Kind::oversized:
        fs::copy_file(aside, path);
        fs::resize_file(path, 16 * 1024 * 1024 + 1);  // sparse: no real 16 MB written
        break;
    }
    return path;
  }
  void restore(const std::string& relative) {
    fs::remove_all(folder / relative);
    fs::rename(aside, folder / relative);
  }

  fs::path folder;
  fs::path aside;
};

TEST_F(SpecialDataFileTest, TheAnalysisRefusesThemWithThePathAndGoesOnOnceTheFileIsBack) {
  AnalysisInput input{{2, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, {0, 1, 0, 0, 0, 0, 0, 0}};
  Analysis analysis({folder});
  StringSink console;
  StringSink process_output;
  const AnalysisResult expected = analysis.analyse(input, console, process_output);

  struct FileCase {
    const char* relative;
    bool refuses_the_call;  ///< the nasal file only leaves a message
    const char* reported;   ///< the start of the readers' message, or empty
  };
  const FileCase files[] = {
      {"data/specdata/trelm_spec.dat", true, ""},
      {"data/area/Nt.are", false, "Could not read file [data/area/Nt.are]: "},
      {"data/specdata/rad_imp.dat", true, "Could not read file [data/specdata/rad_imp.dat]: "},
  };
  for (const FileCase& file : files) {
    for (const KindCase& kind : kinds) {
      SCOPED_TRACE(std::string(file.relative) + " as " + kind.name);
      const std::string refused = replace(file.relative, kind.kind).string() + " " + kind.reason;
      process_output.clear();
      try {
        (void)analysis.analyse(input, console, process_output);
        EXPECT_FALSE(file.refuses_the_call) << "accepted";
      } catch (const AnalysisError& error) {
        EXPECT_TRUE(file.refuses_the_call) << error.what();
        EXPECT_NE(std::string(error.what()).find(refused), std::string::npos) << error.what();
      }
      EXPECT_EQ(process_output.text().rfind(file.reported + refused, 0) == 0,
                *file.reported != '\0')
          << process_output.text();
      restore(file.relative);

      process_output.clear();
      const AnalysisResult again = analysis.analyse(input, console, process_output);
      EXPECT_EQ(process_output.text(), "");
      EXPECT_EQ(again.levels, expected.levels);
      EXPECT_EQ(again.formant_freqs, expected.formant_freqs);
    }
  }
}

// A file refused in one folder is not looked for in the next: the caller
// learns what stands in the way instead of reading another folder's file.
TEST_F(SpecialDataFileTest, ARefusalEndsTheSearchAndALegalFileOfTheLimitIsRead) {
  const fs::path second = folder / "second";
  fs::create_directories(second);
  fs::copy(folder / "data", second / "data", fs::copy_options::recursive);
  const DataFileAccess files({folder, second});
  std::string bytes = "old content";
  for (const KindCase& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const fs::path path = replace("data/area/Nt.are", kind.kind);
    const FileRead found = files.read(nasal_tract_path, bytes);
    EXPECT_EQ(found.outcome, FileRead::Outcome::refused);
    EXPECT_FALSE(found);
    EXPECT_EQ(found.path, path);
    EXPECT_EQ(found.refusal, path.string() + " " + kind.reason);
    EXPECT_TRUE(bytes.empty());
    restore("data/area/Nt.are");
  }

  // A file of exactly the limit is read; a dangling link counts as missing.
  fs::resize_file(folder / "data/area/Nt.are", largest_data_file);
  const FileRead largest = files.read(nasal_tract_path, bytes);
  EXPECT_EQ(largest.outcome, FileRead::Outcome::read);
  EXPECT_EQ(largest.path, folder / "data/area/Nt.are");
  EXPECT_EQ(bytes.size(), largest_data_file);
  fs::remove(folder / "data/area/Nt.are");
  fs::create_symlink(folder / "nowhere", folder / "data/area/Nt.are");
  const FileRead from_second = files.read(nasal_tract_path, bytes);
  EXPECT_EQ(from_second.outcome, FileRead::Outcome::read);
  EXPECT_EQ(from_second.path, second / "data/area/Nt.are");
  EXPECT_EQ(files.folders_tried(), folder.string() + ", " + second.string());
}

}  // namespace
}  // namespace tractus::analysis
