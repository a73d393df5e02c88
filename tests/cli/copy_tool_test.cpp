// tractus copy run as a user runs it: the score that synth sounds as the
// copy, the frame table, TextGrid and picture, a corpus into one folder
// equal to its recordings copied alone, the progress bar, and the
// refusals that leave nothing written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app.hpp"
#include "plot.hpp"
#include "sound_file.hpp"
#include "tool_fixture.hpp"
#include "tractus/score_file.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tool_test::contents;
using tool_test::read_sound;
using tool_test::Sound;
using tool_test::Tool;
using tool_test::ToolRun;

// The recordings are made with the tool's own speech and WAV writer inside the test's folder, so
// the tests need no sound files of their own.
class CopyTool : public Tool {
 protected:
  // `phonemes` spoken by `speaker` at `rate` into `name`.
  fs::path spoken(const std::string& name, const std::string& phonemes,
                  const std::string& speaker = "male", const std::string& rate = "16000") const {
    const fs::path path = folder_ / name;
    const ToolRun said = run(
        {"say", phonemes, "--speaker", speaker, "--rate", rate, "-o", path.string(), "--quiet"});
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. The path is returned even when the command failed.
    EXPECT_EQ(said.status, 0) << said.err;
    return path;
  }

  // A WAV of `samples` at `rate_hz`, written as the tool writes its sounds.
  fs::path recorded(const std::string& name, const std::vector<float>& samples, int rate_hz) const {
    // `name` may contain a subfolder, as in corpus/quiet.wav; the corpus test creates that folder
    // first.
    const fs::path path = folder_ / name;
    write_wav(path, samples, rate_hz, SampleFormat::pcm16);
    return path;
  }
};

TEST_F(CopyTool, WritesAScoreThatSynthSoundsAsTheCopyBitForBit) {
  // At an offered rate the copy keeps the recording's; at another, the
  // nearest offered one.
  for (const auto& [rate, copy_rate] : {std::pair{"16000", "16000"}, std::pair{"11025", "10000"}}) {
    // Both passes speak the phonemes at 16000 Hz. The second resamples that sound to 11025 Hz, a
    // rate for which the copy must come out at 10000 Hz.
    const fs::path recording = spoken("said.wav", "HH AW1 AA1 R Y UW1", "male", "16000");
    // `rate` is a const char*, so one side is made a std::string to compare the text and not the
    // two pointers.
    const fs::path source =
        rate == std::string("16000")
            ? recording
            : recorded("resampled.wav", resample(read_sound(recording).samples, 16000, 11025),
                       11025);
    const std::string copy = (folder_ / "copy.wav").string();
    const std::string score = (folder_ / "copy.json").string();
    const ToolRun copied = run({"copy", source.string(), "-o", copy, "--score-out", score});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_THAT(copied.out, HasSubstr(source.string() + ": male speaker, size "));
    EXPECT_THAT(copied.out, HasSubstr(copy + ": "));
    EXPECT_THAT(copied.out, HasSubstr(std::string(" s at ") + copy_rate + " Hz"));
    EXPECT_EQ(read_sound(copy).info.samplerate, std::stoi(copy_rate));
    // The score's description names the recording by its file name alone, without the folder.
    EXPECT_EQ(utterance::load_score(score).description,
              "tractus copy " + source.filename().string());
    const std::string again = (folder_ / "again.wav").string();
    // The score is sounded at the copy's own rate, since files of different rates could not agree
    // byte for byte.
    const ToolRun synthesised = run({"synth", score, "--rate", copy_rate, "-o", again});
    ASSERT_EQ(synthesised.status, 0) << synthesised.err;
    // The whole files are compared, WAV header included.
    EXPECT_EQ(contents(again), contents(copy)) << rate;
  }
}

TEST_F(CopyTool, WritesTheFrameTableTheTextGridAndThePicture) {
  const fs::path recording = spoken("said.wav", "AY1 W UH1 D", "female");
  const fs::path tracks = folder_ / "frames.csv";
  const fs::path grid = folder_ / "labels.TextGrid";
  const fs::path picture = folder_ / "copy.png";
  const ToolRun copied =
      run({"copy", recording.string(), "--speaker", "female", "--tracks", tracks.string(),
           "--textgrid", grid.string(), "--plot", picture.string(), "--quiet"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  // With --quiet a successful run prints nothing on standard output, though it writes its files.
  EXPECT_TRUE(copied.out.empty());
  // No sound was asked for: none is written.
  EXPECT_EQ(names_in(folder_), (std::set<std::string>{"said.wav", "frames.csv", "labels.TextGrid",
                                                      "copy.png", "stdout.txt", "stderr.txt"}));
  std::istringstream table(contents(tracks));
  std::string header;
  std::getline(table, header);
  // The header is compared in full, so adding, renaming or moving a column fails here. The loop
  // below relies on its first two columns, the time and the label.
  EXPECT_EQ(header,
            "time_s,label,f0_hz,intensity_db,noise_centroid_hz,F1_hz,F2_hz,F3_hz,F4_hz,"
            "copy_F1_hz,copy_F2_hz,copy_F3_hz,jaw,tongue_body,tongue_shape,tongue_tip,"
            "lip_height,lip_protrusion,larynx_height,constriction_cm,TAg0_cm2,TAgP_cm2");
  // `frames` is raised after the loop body, so it is the row's index from 0 while the row is
  // checked and the number of rows once the loop ends.
  std::size_t frames = 0;
  std::map<std::string, int> labels;
  for (std::string line; std::getline(table, line); ++frames) {
    std::stringstream fields(line);
    std::string time;
    std::string label;
    std::getline(fields, time, ',');
    std::getline(fields, label, ',');
    // Row n carries the middle of its 10 ms frame: 0.005 s, 0.015 s, 0.025 s and so on.
    EXPECT_NEAR(std::stod(time), 0.005 + 0.01 * static_cast<double>(frames), 1e-9);
    ++labels[label];
  }
  const Sound sound = read_sound(recording);
  // At 16000 Hz a 10 ms frame is 160 samples. The integer division drops an incomplete frame at
  // the end, so 1000 samples would give 6 rows.
  EXPECT_EQ(frames, sound.samples.size() / 160);
  // Indexing the map with a label that did not occur gives 0, so a missing label shows up as a
  // failed comparison and not as an exception.
  EXPECT_GT(labels["voiced"], 20);
  EXPECT_GT(labels["silence"], 0);
  const std::string text = contents(grid);
  EXPECT_THAT(text, HasSubstr("Object class = \"TextGrid\"\n"));
  EXPECT_THAT(text, HasSubstr("name = \"labels\""));
  EXPECT_THAT(text, HasSubstr("text = \"voiced\""));
  EXPECT_TRUE(picture_complete(contents(picture), PlotFormat::png));
}

TEST_F(CopyTool, ACorpusIsCopiedIntoOneFolderAsEachRecordingAlone) {
  const fs::path corpus = folder_ / "corpus";
  fs::create_directories(corpus);
  // The spoken files are moved, not copied, so the corpus folder holds the only instance of each.
  fs::rename(spoken("a.wav", "AY1 W UH1 D"), corpus / "a.wav");
  // The upper-case extension checks that b.WAV is still taken for a recording; its copy is named
  // b.wav.
  fs::rename(spoken("b.wav", "HH AW1 AA1 R Y UW1", "child"), corpus / "b.WAV");
  // 8000 zero samples at 16000 Hz last half a second, which is the 0.500 expected in the summary
  // row.
  recorded("corpus/quiet.wav", std::vector<float>(8000, 0.0f), 16000);
  // This file must be passed over without being counted: the message below speaks of 3 recordings.
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool runs.
  std::ofstream(corpus / "notes.txt") << "not a recording";
  const fs::path out = folder_ / "copies";
  const ToolRun copied = run({"copy", corpus.string(), "--out-dir", out.string(), "--jobs", "2"});
  // One recording holds only silence: the others are copied, and the
  // status says that one was refused.
  EXPECT_EQ(copied.status, 4) << copied.err;
  EXPECT_THAT(copied.err, HasSubstr("quiet.wav: copy refused: the recording holds only silence"));
  EXPECT_THAT(copied.err, HasSubstr("1 of 3 recordings were refused; the summary says why"));
  EXPECT_THAT(copied.out, HasSubstr("2 recordings copied into " + out.string()));
  // The refused recording leaves no file of its own, not even a partial one; it appears only as a
  // row of the summary.
  EXPECT_EQ(names_in(out), (std::set<std::string>{"a.wav", "a.json", "a.csv", "a.TextGrid", "b.wav",
                                                  "b.json", "b.csv", "b.TextGrid", "summary.csv"}));
  std::istringstream summary(contents(out / "summary.csv"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(summary, line);) rows.push_back(line);
  // One header and one row per recording, the refused one included. ASSERT stops the test here,
  // because the rows are indexed below.
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_THAT(rows[0], HasSubstr("recording,duration_s,rate_hz,speaker,size"));
  EXPECT_THAT(rows[1], HasSubstr("a.wav,"));
  EXPECT_THAT(rows[2], HasSubstr("b.WAV,"));
  // No --speaker was given, so the child in this row was found from the recording itself.
  EXPECT_THAT(rows[2], HasSubstr(",child,"));
  // A reason with a comma is quoted.
  EXPECT_THAT(rows[3],
              HasSubstr("quiet.wav,0.500,16000,,,,,,,,,\"the recording holds only silence: "));

  // Each is what the copy of the recording alone writes.
  for (const std::string name : {"a.wav", "b.WAV"}) {
    // The folder is made and removed in each pass, so the x.* files of one recording cannot stand
    // in for missing output of the next.
    const fs::path alone = folder_ / "alone";
    fs::create_directories(alone);
    const std::string stem = fs::path(name).stem().string();
    const ToolRun single =
        run({"copy", (corpus / name).string(), "-o", (alone / "x.wav").string(), "--score-out",
             (alone / "x.json").string(), "--tracks", (alone / "x.csv").string(), "--textgrid",
             (alone / "x.TextGrid").string()});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(contents(out / (stem + ".wav")), contents(alone / "x.wav")) << name;
    EXPECT_EQ(contents(out / (stem + ".csv")), contents(alone / "x.csv")) << name;
    EXPECT_EQ(contents(out / (stem + ".TextGrid")), contents(alone / "x.TextGrid")) << name;
    // Scores are compared as loaded values, whereas sound, table and TextGrid are compared byte
    // for byte.
    EXPECT_EQ(utterance::load_score(out / (stem + ".json")),
              utterance::load_score(alone / "x.json"))
        << name;
    fs::remove_all(alone);
  }
}

TEST_F(CopyTool, DrawsOneBarOverTheCopyOnATerminal) {
  // The four utterances are joined by pauses to make a recording long enough for the progress
  // test.
  const fs::path recording = spoken("long.wav",
                                    "HH AW1 AA1 R Y UW1 _:500 T AH0 D EY1 _:500 "
                                    "HH AW1 AA1 R Y UW1 _:500 T AH0 D EY1");
  // Checks the test's own premise: at least 3 * 16000 = 48000 samples, which is three seconds.
  ASSERT_GE(read_sound(recording).samples.size(), 3U * 16000U);
  const std::string out = (folder_ / "copy.wav").string();
  for (const bool terminal : {true, false}) {
    // The array borrows the characters of `recording` and `out`, which both outlive the call. Its
    // six entries must match the count passed to run_tractus.
    const char* const argv[] = {"tractus", "copy", recording.c_str(), "-o", out.c_str(), "-q"};
    std::ostringstream printed;
    std::ostringstream err;
    // The command is called directly and not through run(), so the test can say whether the error
    // stream is to be treated as a terminal.
    EXPECT_EQ(run_tractus(6, argv, printed, err, terminal), 0) << err.str();
    if (terminal) {
      // The arguments hold -q in both passes, so the bar is drawn on a terminal even when the tool
      // is quiet. The carriage return redraws it on the same line, from an empty bar to a full
      // one.
      EXPECT_THAT(err.str(), HasSubstr("\rcopying [    "));
      EXPECT_THAT(err.str(), HasSubstr("fitting the frames"));
      EXPECT_THAT(err.str(), HasSubstr("\rcopying [########################################] 100%  "
                                       "making the score"));
    } else {
      EXPECT_EQ(err.str().find("copying ["), std::string::npos) << err.str();
    }
  }
}

TEST_F(CopyTool, RefusesWhatItCannotCopyAndWritesNothing) {
  const fs::path good = spoken("good.wav", "AY1 W UH1 D");
  // The content begins like a WAV file but has no valid header, so a check of the first four
  // letters alone would let it through.
  const fs::path text = file("text.wav", "RIFF, but only in name");
  const fs::path fifo = folder_ / "fifo.wav";
  // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
  // here, so a tool that simply opened its input would hang instead of refusing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // 4000 samples at 4000 Hz last a full second, so only the rate is out of range.
  const fs::path slow = recorded("slow.wav", std::vector<float>(4000, 0.1f), 4000);
  // 400 samples at 16000 Hz last 0.025 s, half of the shortest length allowed.
  const fs::path brief = recorded("brief.wav", std::vector<float>(400, 0.1f), 16000);
  const fs::path quiet = recorded("quiet.wav", std::vector<float>(16000, 0.0f), 16000);
  const fs::path again = folder_ / "again";
  fs::create_directories(again);
  // The same file name in a second folder: both recordings would be copied to good.* when they
  // share one output folder.
  fs::copy_file(good, again / "good.wav");
  const std::string out = (folder_ / "copy.wav").string();
  // The status tells the kinds of refusal apart: 2 for the command line, 3 for an input that
  // cannot be read, 4 for a recording that was read but cannot be copied.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"copy", text.string(), "-o", out},
       3,
       text.string() + ": not a WAV file that can be read: "},
      {{"copy", fifo.string(), "-o", out}, 3, fifo.string() + " is not a regular file but a FIFO"},
      {{"copy", (folder_ / "none.wav").string(), "-o", out}, 3, "cannot read '"},
      {{"copy", slow.string(), "-o", out},
       4,
       "copy refused: the recording's rate must be within 8000..96000 Hz, it is 4000 Hz"},
      {{"copy", brief.string(), "-o", out},
       4,
       "copy refused: the recording must last at least 0.05 s, it lasts 0.025 s"},
      {{"copy", quiet.string(), "-o", out}, 4, "copy refused: the recording holds only silence"},
      {{"copy", good.string()}, 2, "give at least one output: -o COPY.wav"},
      {{"copy", good.string(), "-o", out, "--speaker", "giant"}, 2, "--speaker"},
      {{"copy", good.string(), "-o", out, "--sections", "0"},
       2,
       "--sections: the section count must be a whole number from 1 to 40"},
      {{"copy", good.string(), "-o", out, "--jobs", "0"},
       2,
       "--jobs: the job count must be a whole number from 1 to 1024"},
      {{"copy", good.string(), "--plot", (folder_ / "copy.jpg").string()},
       2,
       "must end in .png or .svg"},
      {{"copy", good.string(), "-o", good.string()}, 2, "which the command reads"},
      {{"copy", good.string(), "-o", out, "--tracks", out}, 2, "both name"},
      {{"copy", good.string(), brief.string(), "-o", out},
       2,
       "2 recordings are copied into one folder: give --out-dir DIR"},
      {{"copy", good.string(), "--out-dir", folder_.string(), "-o", out},
       2,
       "-o names the output of one recording"},
      {{"copy", good.string(), again.string(), "--out-dir", (folder_ / "o").string()},
       2,
       "would both be copied to good.*"},
      {{"copy", (folder_ / "o").string(), "--out-dir", (folder_ / "p").string()},
       3,
       "cannot read '"},
      {{"copy", again.string(), text.string(), "--out-dir", (folder_ / "o").string()},
       3,
       "not a WAV file that can be read"},
  };
  // Taken once the inputs exist and the tool has run, so the captured stdout.txt and stderr.txt
  // are already part of it and do not count as new files.
  const std::set<std::string> before = names_in(folder_);
  for (const Case& c : cases) {
    const ToolRun refused = run(c.arguments);
    EXPECT_EQ(refused.status, c.status) << c.arguments[1] << ": " << refused.err;
    EXPECT_THAT(refused.err, HasSubstr(c.message)) << c.arguments[1];
    EXPECT_THAT(refused.err, HasSubstr("tractus: error: "));
    // A refused command must not leave even an empty output file or folder behind. Only names are
    // compared, not contents.
    EXPECT_EQ(names_in(folder_), before) << c.arguments[1] << " " << c.arguments.back();
    EXPECT_EQ(names_in(again), std::set<std::string>{"good.wav"});
  }
  // An empty folder holds nothing to copy.
  fs::create_directories(folder_ / "empty");
  // The folder is created after the loop, because it would otherwise be missing from `before`.
  // Only the message is checked here.
  EXPECT_THAT(run({"copy", (folder_ / "empty").string(), "--out-dir", out}).err,
              HasSubstr("holds no .wav file"));
  // A clipped recording is copied, with a warning.
  Sound loud = read_sound(good);
  // Three times the amplitude, cut off at full scale: a sample of 0.5 would become 1.5 and is held
  // at 1, which flattens the peaks.
  for (float& sample : loud.samples) sample = std::clamp(3.0f * sample, -1.0f, 1.0f);
  const fs::path clipped = recorded("clipped.wav", loud.samples, 16000);
  const ToolRun warned = run({"copy", clipped.string(), "-o", out});
  // Clipping alone does not refuse the recording: the status is 0, and the warning goes to the
  // error stream.
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_THAT(warned.err, HasSubstr("warning: "));
  EXPECT_THAT(warned.err, HasSubstr("the recording is clipped"));
}

}  // namespace
}  // namespace tractus::cli
