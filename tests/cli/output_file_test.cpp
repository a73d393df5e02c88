// Outputs: a failed write leaves the earlier file byte for byte, a
// finished one replaces it; an output that is an input or another output is
// refused; a signal removes the temporaries.
#include "output_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "command_error.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Checks how outputs reach the disk and which ones are refused beforehand. Each test works in a
// fresh folder made by the fixture, and compares both the bytes of the target and the set of names
// in the folder, so a damaged file and a forgotten temporary both show. The writing tests go
// through a callback, plain text or an output object cut off by a signal. The last test writes
// nothing through the tool and only compares the names of inputs and outputs.
std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart; ids are reused, so a
    // folder left by an earlier run is cleared first.
    folder_ = fs::temp_directory_path() / ("tractus-output-test-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The names in the folder, so that a temporary left behind is seen.
  std::set<std::string> names() const {
    // A directory is listed in no fixed order; the set makes the comparison independent of it.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  fs::path write(const std::string& name, const std::string& text) const {
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }

  fs::path folder_;
};

TEST_F(OutputFileTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
  // The length is given because the text holds a zero byte: 7 + 1 + 5 + 1 = 14. Without it the
  // string would end after \"earlier\".
  const std::string earlier("earlier\0bytes\n", 14);
  const fs::path target = write("out.txt", earlier);
  // The callback writes half of the new text to the path it is given and then throws; the error
  // must reach the caller, with the target unchanged and nothing else in the folder.
  EXPECT_THROW(write_output(target,
                            [](const fs::path& path) {
                              std::ofstream(path) << "half of a new";
                              throw CommandError(ExitCode::write_failed, "disk full");
                            }),
               CommandError);
  EXPECT_EQ(contents(target), earlier);
  EXPECT_EQ(names(), std::set<std::string>{"out.txt"});

  // The next good write replaces it, with the permissions of a new file.
  write_text_output(target, "new");
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(names(), std::set<std::string>{"out.txt"});
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022, the check below expects 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(target).permissions()), 0666 & ~mask);
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  const fs::path target = write("private.txt", "old");
  // Owner-only rights differ from those a new file usually gets, so a replacement that did not
  // copy them would show here.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  write_text_output(target, "new");
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A file the user may not write is not replaced (root may write any).
  if (geteuid() == 0) return;
  // Renaming over a file needs write permission for the folder, not for the file, so the refusal
  // expected here does not follow from a rename by itself.
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_THROW(write_text_output(target, "newer"), CommandError);
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(names(), std::set<std::string>{"private.txt"});
}

TEST_F(OutputFileTest, ALinkKeepsPointingAtTheFileWritten) {
  const fs::path real = write("real.txt", "old");
  // A rename onto the link's own path would replace the link and leave real.txt old; the two
  // checks below tell these outcomes apart.
  fs::create_symlink(real, folder_ / "link.txt");
  write_text_output(folder_ / "link.txt", "new");
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
  EXPECT_EQ(contents(real), "new");
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndAFolderRefused) {
  // A device must not be replaced by an ordinary file, which a run as root could do; hence the
  // check that it is still a character device.
  write_text_output("/dev/null", "nothing");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  try {
    write_text_output(folder_, "x");
    ADD_FAILURE() << "wrote a folder";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::write_failed);
    EXPECT_THAT(error.what(), HasSubstr("it is a folder"));
  }
  // The missing folder is not created, and the empty listing afterwards covers the failed writes
  // above as well.
  EXPECT_THROW(write_text_output(folder_ / "missing/a.txt", "x"), CommandError);
  EXPECT_TRUE(names().empty());
}

TEST_F(OutputFileTest, ASignalRemovesTheTemporaryAndEndsTheTool) {
  const fs::path target = write("out.wav", "earlier");
  // The block runs in a child process, so the signal does not end the test program. The child dies
  // without running destructors, which leaves the removal of the temporary to the signal handler;
  // the handler must also let the signal end the process, or KilledBySignal fails. The parent then
  // looks at the same folder.
  EXPECT_EXIT(
      {
        install_signal_cleanup();
        OutputFile output(target);
        std::ofstream(output.path()) << "half";
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(contents(target), "earlier");
  EXPECT_EQ(names(), std::set<std::string>{"out.wav"});
}

TEST_F(OutputFileTest, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
  const fs::path score = write("score.json", "{}");
  const fs::path other = write("other.json", "{}");
  fs::create_symlink(score, folder_ / "link.json");
  // A hard link is a second name for the same file and has no target to resolve, so only the
  // identity of the file, not its path, gives it away.
  fs::create_hard_link(score, folder_ / "hard.json");
  fs::create_directories(folder_ / "sub");
  const NamedFile input{"the score", score};

  struct Case {
    std::vector<NamedFile> outputs;
    const char* message;  // empty: accepted
  };
  // The first four rows reach the score by its own path, through .., by a symbolic link and by a
  // hard link. In the a.wav row neither output exists yet, so the two can only be matched by their
  // paths, once the ./ is dropped. /dev/null may be named twice, since nothing written there can
  // overwrite anything.
  const std::vector<Case> cases{
      {{{"-o", score}}, "is the score"},
      {{{"-o", folder_ / "sub/../score.json"}}, "is the score"},
      {{{"-o", folder_ / "link.json"}}, "is the score"},
      {{{"-o", folder_ / "hard.json"}}, "is the score"},
      {{{"-o", other}}, ""},
      {{{"-o", folder_ / "a.wav"}, {"--score-out", folder_ / "./a.wav"}},
       "-o and --score-out both name"},
      {{{"-o", folder_ / "a.wav"}, {"--score-out", folder_ / "a.json"}}, ""},
      {{{"-o", "/dev/null"}, {"--score-out", "/dev/null"}}, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = c.outputs.back().path.string();
    if (std::string(c.message).empty()) {
      EXPECT_NO_THROW(refuse_shared_files({&input, 1}, c.outputs)) << shown;
      continue;
    }
    try {
      refuse_shared_files({&input, 1}, c.outputs);
      ADD_FAILURE() << "accepted " << shown;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::bad_option) << shown;
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << shown;
    }
  }
  // After all the rows the score is still whole: the check itself opens nothing for writing.
  EXPECT_EQ(contents(score), "{}");
}

}  // namespace
}  // namespace tractus::cli
