// Runs korvalt-convert as a user would, on temporary folder trees, and lets
// libsndfile read back what it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/chunk_builder.h"
#include "batch/file_description.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

// The Windows build's program run through Wine in place of the Linux one.
#ifdef KORVALT_CONVERT_UNDER_WINE
constexpr bool kUnderWine = true;
#else
// The tests ask for this with a plain if rather than with the preprocessor, so the Wine branch and
// the Linux branch are both compiled in either build and cannot drift out of date unnoticed.
constexpr bool kUnderWine = false;
#endif

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::TempDir;

// The mark is spelled as its three UTF-8 bytes, so what is compared does not depend on how the
// compiler reads this source. The space after the last escape also ends it: a hex escape takes in
// every hex digit that follows, so a letter such as "b" there would become part of the byte.
const std::string kCross = "\xE2\x9C\x97 ";
// The mark of a skipped file's line.
const std::string kDash = "\xE2\x80\x93 ";
// The line feed belongs to the constant because the tests compare the whole of standard error with
// it. It comes with exit status 2 when no audio was among the paths, and with 1 when a path could
// not be used at all.
const std::string kNotice = "No WAV or AIFF files found.\n";

// Only a count of exactly 1 takes the singular: 1 gives "1 file processed." and 3 gives "3 files
// processed." Skipped files are in the count, but a path that cannot be used is not, so a run with
// one good file and one wrong path expects doneLine(1) although its exit status is 1. A run in
// which a file fails closes with another text.
std::string doneLine(int files) {
  return "Done \xE2\x80\x93 " + std::to_string(files) + (files == 1 ? " file" : " files") + " processed.\n";
}

// 16-bit stereo with a distinct value in every sample, one forward loop over
// frames 10..49 (inclusive end) and root key 60.
Bytes loopedWav(std::uint32_t frames) {
  ChunkFile file = ChunkFile::wav();
  auto samples = file.writer();
  // The products are cut to 16 bits by the casts and simply wrap: frame 1 holds 37 and 0x800B,
  // while frame 1772 gives 65564 on the left, stored as 28. Swapped channels, shifted frames or a
  // wrong byte order therefore change the values that are read back.
  for (std::uint32_t i = 0; i < frames; ++i) {
    samples.u16(static_cast<std::uint16_t>(i * 37U)).u16(static_cast<std::uint16_t>(0x8000U + i * 11U));
  }
  // The loop points are fixed and do not follow the frame count, so a test that compares loops
  // needs at least 50 frames. One frame takes 4 bytes, which makes the fixture's 3000 frames a
  // data chunk of 12000 bytes.
  return file.chunk("fmt ", test::fmtPcm(2, 44100, 16))
      .chunk("data", samples.bytes())
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 49, 0, 0}}))
      .build();
}

// 24-bit mono AIFF at 48000 Hz with a sustain loop between two markers.
Bytes loopedAiff(std::uint32_t frames) {
  ChunkFile file = ChunkFile::aiff();
  auto samples = file.writer();
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The mask keeps the low 24 bits. Frame 1 gives 104729, which is 0x019919 and is written as 01
    // 99 19, because AIFF stores the high byte first. Frame 161 is the first to pass 24 bits:
    // 16861369 is stored as 84153.
    const std::uint32_t v = (i * 104729U) & 0xFFFFFFU;
    samples.u8(static_cast<std::uint8_t>(v >> 16))
        .u8(static_cast<std::uint8_t>((v >> 8) & 0xFF))
        .u8(static_cast<std::uint8_t>(v & 0xFF));
  }
  // An AIFF marker stands between two frames, so the end marker at 40 makes 39 the last frame of
  // the loop, and the --info test expects "frames 5 to 39". In the smpl chunk of loopedWav the end
  // is the last frame itself. A conversion that mixes up the two rules is off by one.
  return file.chunk("COMM", test::commData(1, frames, 24, test::extended80(48000)))
      .chunk("MARK", test::markData({{1, 5, "start"}, {2, 40, "end"}}))
      .chunk("INST", test::instChunkData(64, 0, 0, 127, 1, 127, 0, 1, 1, 2))
      .chunk("SSND", test::ssndData(samples.bytes()))
      .build();
}

// The texts are raw bytes, as the program wrote them. An exit code of -1 means that finish() has
// not filled the structure, since a program that ended gives 0 or more there.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The order of the members matters: out and err are built from dir, so dir has to be declared
// before them. The object must live from start() until finish() has returned, because the second
// reads the files that the first had the child open.
struct Capture {
  TempDir dir;
  fs::path out = dir / "stdout";
  fs::path err = dir / "stderr";
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the program with stdout and stderr to the capture files (or to
// outFd and errFd), in the C.UTF-8 locale without translations unless env
// sets LANGUAGE.
pid_t start(const std::vector<std::string>& arguments, const Capture& capture, const fs::path& cwd = {},
            int errFd = -1, int outFd = -1, const Environment& env = {}) {
  // The parent gets the child's id and returns at once, so a test can send signals or read a
  // terminal while the program runs. The child never leaves this function: execv replaces it, or
  // _exit ends it. A plain exit would run the test program's own exit handlers and flush its
  // buffers a second time.
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Changing the folder here, in the child, leaves the test process where it is, and relative
  // arguments such as "a.wav" are then looked up below cwd. Status 126 stands for a setup that
  // failed and 127 for a program that could not be started. Neither is a status the tests expect,
  // so a broken setup cannot pass for a result.
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
  // With a descriptor given, the capture file for that stream is not created. The text of that
  // stream in the later Outcome then says nothing, and the caller has to look at the other end of
  // its pipe or terminal.
  const int out = outFd >= 0 ? outFd : ::open(capture.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = errFd >= 0 ? errFd : ::open(capture.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The program writes to descriptors 1 and 2, so these are pointed at the targets. The copies
  // made by dup2 stay open across execv.
  if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  // This has to come after the two defaults: the pair LANGUAGE and "de" sets again what was just
  // removed, and the last argument lets a given value replace one that is already there.
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  // The program's path comes first, as argv[0], and a null pointer must end the list because execv
  // has no other way to find its end. The pointers refer to the caller's strings, which live on in
  // the child. execv takes pointers to non-const characters without changing them, hence the
  // casts.
  std::vector<char*> argv{const_cast<char*>(KORVALT_CONVERT)};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(KORVALT_CONVERT, argv.data());
  ::_exit(127);
}

// A string compares directly with literals and prints readably in a failed check. It is built from
// the full range of bytes, so a zero byte does not cut it short. The tests also use it to see
// whether an existing output still holds "old".
std::string text(const fs::path& path) {
  const auto bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Waiting comes first, since the capture files are complete only when the program has ended. The
// wait also takes the child out of the process table, so each child is finished once, and its id
// must not be signalled afterwards.
Outcome finish(pid_t child, const Capture& capture) {
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome run;
  // A program ended by a signal gets 128 plus the signal's number, as in a shell: SIGTERM, 15,
  // gives 143. The interrupt tests want 130 for SIGTERM on Linux, which shows that the program
  // caught the signal and ended by itself.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = text(capture.out);
  run.err = text(capture.err);
  return run;
}

// Runs the program to its end with both streams in files. Tests that need a signal, a pipe or a
// terminal call start() and finish() themselves. The capture lives until the texts have been
// copied into the result.
Outcome convert(const std::vector<std::string>& arguments, const fs::path& cwd = {}, const Environment& env = {}) {
  Capture capture;
  return finish(start(arguments, capture, cwd, -1, -1, env), capture);
}

// "a\nb\n" gives the two entries "a" and "b", and an empty text gives none. Characters after the
// last line feed are not returned; the check below then fails, because start has not reached the
// end of the text. That check does not end the test, so the caller still gets the full lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "output does not end in a line feed";
  return result;
}

// What libsndfile sees in a file: its shape, its samples and its loops.
struct Seen {
  int major = 0;
  int subtype = 0;
  int channels = 0;
  int rate = 0;
  sf_count_t frames = 0;
  // Frames times channels values, interleaved, in the full range of an int whatever the width in
  // the file: the 16-bit sample 0x0505 is read as 0x05050000. Equal vectors therefore mean equal
  // audio only together with an equal subtype.
  std::vector<int> samples;
  // Holds no value when libsndfile finds no instrument data, which is different from an instrument
  // without loops.
  std::optional<SF_INSTRUMENT> instrument;
};

// A file that cannot be opened is recorded as a failure, and a Seen with zero frames comes back,
// so a caller can go on without a null handle. The reader is independent of the program's own
// code, so a mistake shared by the program's reader and writer still shows.
Seen readWithSndfile(const fs::path& path) {
  // libsndfile wants the format field to be zero when a file is opened for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Seen seen;
  if (file == nullptr) {
    ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    return seen;
  }
  // The format word holds two parts: the container, WAV or AIFF, which a conversion must change,
  // and the sample encoding, such as 16-bit PCM, which it must keep. They are split here so that
  // they can be compared separately.
  seen.major = info.format & SF_FORMAT_TYPEMASK;
  seen.subtype = info.format & SF_FORMAT_SUBMASK;
  seen.channels = info.channels;
  seen.rate = info.samplerate;
  seen.frames = info.frames;
  seen.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  // sf_read_int counts single values and not frames, so 3000 stereo frames must give 6000. A
  // shorter count means that the header promises more audio than the file holds.
  EXPECT_EQ(sf_read_int(file, seen.samples.data(), static_cast<sf_count_t>(seen.samples.size())),
            static_cast<sf_count_t>(seen.samples.size()));
  SF_INSTRUMENT instrument{};
  if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) seen.instrument = instrument;
  sf_close(file);
  return seen;
}

// The output holds the source's samples and loops in the other format.
void expectSameAudio(const fs::path& source, const fs::path& output) {
  // The trace adds the output's path to each failure in this helper, which is needed where one
  // test compares several pairs. An ASSERT here returns from the helper only; the calling test
  // goes on.
  SCOPED_TRACE(output.string());
  const Seen in = readWithSndfile(source);
  const Seen out = readWithSndfile(output);
  EXPECT_EQ(out.major, in.major == SF_FORMAT_WAV ? SF_FORMAT_AIFF : SF_FORMAT_WAV);
  EXPECT_EQ(out.subtype, in.subtype);
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_EQ(out.rate, in.rate);
  EXPECT_EQ(out.frames, in.frames);
  EXPECT_TRUE(out.samples == in.samples) << "sample values differ";
  // Both files must have instrument data, so this helper suits sources with a smpl or INST chunk,
  // like the two fixtures. Without these checks the lines below would read an empty optional.
  ASSERT_TRUE(in.instrument.has_value());
  ASSERT_TRUE(out.instrument.has_value());
  EXPECT_EQ(out.instrument->basenote, in.instrument->basenote);
  // The counts must be equal before the loop below runs, since it takes its bound from the source
  // and uses the same index in the output. A source whose loops cannot all be kept therefore
  // cannot be compared here.
  ASSERT_EQ(out.instrument->loop_count, in.instrument->loop_count);
  for (int i = 0; i < in.instrument->loop_count; ++i) {
    EXPECT_EQ(out.instrument->loops[i].mode, in.instrument->loops[i].mode) << "loop " << i;
    EXPECT_EQ(out.instrument->loops[i].start, in.instrument->loops[i].start) << "loop " << i;
    EXPECT_EQ(out.instrument->loops[i].end, in.instrument->loops[i].end) << "loop " << i;
  }
}

// "source => output  [summary]" with the summary beginning as given.
void expectSuccessLine(const std::string& line, const std::string& source, const std::string& output,
                       const std::string& summaryStart) {
  // rfind with position 0 can match at the very start only, which makes it a test for a prefix. A
  // summaryStart of "16-bit" thus accepts "[16-bit, stereo, 44100 Hz]", and a test names only as
  // much of the summary as it cares about.
  const std::string head = source + " => " + output + "  [" + summaryStart;
  EXPECT_EQ(line.rfind(head, 0), 0U) << line;
  EXPECT_EQ(line.back(), ']') << line;
}

// GoogleTest builds a new fixture object for each test, so every test begins with its own folder
// and sources. The bytes stay in memory, and a test can compare them later with the file on disk
// to show that a source was not changed. A test that runs several cases mostly makes a further
// TempDir for each.
class KorvaltConvert : public ::testing::Test {
 protected:
  TempDir dir;
  Bytes wav = loopedWav(3000);
  Bytes aiff = loopedAiff(2000);
};

// The same source is given twice, so two outputs want one name. With a.aif already there and no
// option, the copies become "a (1).aif" and "a (2).aif". With --overwrite the first copy replaces
// a.aif, and the second has to move on to "a (1).aif", or it would destroy the output just made.
// b.aif meets no rival and becomes b.wav.
TEST_F(KorvaltConvert, ChoicesDecidePlaceAndNameOfEachOutput) {
  const struct {
    std::vector<std::string> options;
    // For a.wav, a.wav again and b.aif: an output of the batch is taken even
    // with overwrite.
    std::vector<std::string> outputs;
    const char* oldFile;               // the file that was there before
    bool oldFileReplaced;
  } cases[] = {
      {{}, {"a (1).aif", "a (2).aif", "b.wav"}, "a.aif", false},
      {{"--overwrite"}, {"a.aif", "a (1).aif", "b.wav"}, "a.aif", true},
      {{"--subfolder"}, {"AIFF/a (1).aif", "AIFF/a (2).aif", "WAV/b.wav"}, "AIFF/a.aif", false},
      {{"--overwrite", "--subfolder"}, {"AIFF/a.aif", "AIFF/a (1).aif", "WAV/b.wav"}, "AIFF/a.aif", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempDir tree;
    test::writeFile(tree / "a.wav", wav);
    test::writeFile(tree / "b.aif", aiff);
    test::writeFile(tree / c.oldFile, std::string("old"));
    auto arguments = c.options;
    for (const char* name : {"a.wav", "a.wav", "b.aif"}) arguments.push_back((tree / name).string());

    const Outcome run = convert(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, doneLine(3));
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 3U) << run.out;
    // A report line shows bare names, even when the output lies in a subfolder: "AIFF/a (1).aif"
    // is printed as "a (1).aif".
    const auto outputName = [](const std::string& relative) { return fs::path(relative).filename().string(); };
    expectSuccessLine(printed[0], "a.wav", outputName(c.outputs[0]), "16-bit, stereo, 44100 Hz");
    expectSuccessLine(printed[1], "a.wav", outputName(c.outputs[1]), "16-bit, stereo, 44100 Hz");
    expectSuccessLine(printed[2], "b.aif", outputName(c.outputs[2]), "24-bit, mono, 48000 Hz");

    EXPECT_EQ(test::readFile(tree / "a.wav"), wav) << "source changed";
    EXPECT_EQ(test::readFile(tree / "b.aif"), aiff) << "source changed";
    expectSameAudio(tree / "a.wav", tree / c.outputs[0]);
    expectSameAudio(tree / "a.wav", tree / c.outputs[1]);
    expectSameAudio(tree / "b.aif", tree / c.outputs[2]);
    // The one comparison covers both directions: the text "old" must still be there when the case
    // forbids replacing, and must be gone when it allows it.
    EXPECT_EQ(text(tree / c.oldFile) == "old", !c.oldFileReplaced);
  }
}

TEST_F(KorvaltConvert, FailedFileIsReportedAndTheOthersAreConverted) {
  test::writeFile(dir / "one.wav", wav);
  // A WAVE file with nothing but an unknown chunk: its header gets it into the batch, and then its
  // conversion fails for want of a format and audio. It stands between two good files, so the test
  // shows that the run goes on after a failure.
  test::writeFile(dir / "bad.wav", ChunkFile::wav().chunk("junk", Bytes(10, 1)).build());
  test::writeFile(dir / "two.aiff", aiff);
  const Outcome run = convert({(dir / "one.wav").string(), (dir / "bad.wav").string(), (dir / "two.aiff").string()});
  EXPECT_EQ(run.exitCode, 1);
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 3U) << run.out;
  // The failed file's line again on standard error, and counted there.
  EXPECT_EQ(run.err, printed[1] + "\nDone \xE2\x80\x93 3 files processed, 1 failed.\n");
  expectSuccessLine(printed[0], "one.wav", "one.aif", "16-bit");
  EXPECT_EQ(printed[1].rfind(kCross + "bad.wav: ", 0), 0U) << printed[1];
  // Asks for some reason after the name without fixing its wording.
  EXPECT_GT(printed[1].size(), (kCross + "bad.wav: ").size());
  expectSuccessLine(printed[2], "two.aiff", "two.wav", "24-bit");
  expectSameAudio(dir / "one.wav", dir / "one.aif");
  expectSameAudio(dir / "two.aiff", dir / "two.wav");
  EXPECT_FALSE(fs::exists(dir / "bad.aif"));
}

// Only tree/sub/x.wav may be found. The other three entries each test one rule of the search: a
// folder with the name of an output folder, a hidden file, and a file with a foreign extension.
// The folder is given relative to the program's working folder.
TEST_F(KorvaltConvert, RelativeFolderIsSearchedWithoutOutputFoldersAndHiddenEntries) {
  test::writeFile(dir / "tree/sub/x.wav", wav);
  test::writeFile(dir / "tree/AIFF/converted.wav", wav);
  test::writeFile(dir / "tree/.hidden.wav", wav);
  test::writeFile(dir / "tree/notes.txt", std::string("notes"));
  const Outcome run = convert({"--subfolder", "tree"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 1U) << run.out;
  expectSuccessLine(printed[0], "x.wav", "x.aif", "16-bit");
  expectSameAudio(dir / "tree/sub/x.wav", dir / "tree/sub/AIFF/x.aif");
  // This is where the output of tree/AIFF/converted.wav would have gone if the search had entered
  // the AIFF folder.
  EXPECT_FALSE(fs::exists(dir / "tree/AIFF/AIFF"));
  EXPECT_EQ(run.err, doneLine(1));
}

// take.raw and loop are converted although their names say nothing of audio, and the output name
// replaces the extension or adds one where there is none. notes.txt and movie.avi begin with RIFF
// but are not WAVE files, and are left out without a line. inside.raw holds a good WAV, yet it was
// found in a folder, where the extension decides.
TEST_F(KorvaltConvert, NamedFileIsTakenByItsContentFolderEntriesByTheirExtension) {
  test::writeFile(dir / "take.raw", wav);
  test::writeFile(dir / "loop", aiff);
  test::writeFile(dir / "notes.txt", std::string("RIFF is not enough"));
  test::writeFile(dir / "movie.avi", ChunkFile::wav().build());  // made a RIFF but not a WAVE below
  {
    auto avi = test::readFile(dir / "movie.avi");
    // A RIFF file starts with four bytes of id and four of size, so bytes 8 to 11 hold the form
    // type. With "AVI " there, the file remains a well-formed RIFF of another kind.
    avi[8] = 'A', avi[9] = 'V', avi[10] = 'I', avi[11] = ' ';
    test::writeFile(dir / "movie.avi", avi);
  }
  test::writeFile(dir / "folder/inside.raw", wav);
  const Outcome run = convert({"take.raw", "loop", "notes.txt", "movie.avi", "folder"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 2U) << run.out;
  expectSuccessLine(printed[0], "take.raw", "take.aif", "16-bit, stereo, 44100 Hz");
  expectSuccessLine(printed[1], "loop", "loop.wav", "24-bit, mono, 48000 Hz");
  expectSameAudio(dir / "take.raw", dir / "take.aif");
  expectSameAudio(dir / "loop", dir / "loop.wav");
  EXPECT_FALSE(fs::exists(dir / "folder/inside.aif"));
  EXPECT_EQ(run.err, doneLine(2));
}

TEST_F(KorvaltConvert, QuietLeavesOutProgressAndClosingLineOnly) {
  test::writeFile(dir / "a.wav", wav);
  // The content is no audio, but the extension puts the file into the batch, so it is reported as
  // a failure. A file named notes.txt with such content would be left out silently.
  test::writeFile(dir / "bad.wav", std::string("not audio at all"));
  // The third spelling is a shortened long option, which is accepted as long as it fits one option
  // only.
  for (const char* quiet : {"-q", "--quiet", "--qu"}) {
    SCOPED_TRACE(quiet);
    TempDir tree;
    // Each spelling works on a fresh copy, and the folder of the fixture itself is never
    // converted. In a shared folder the second run would find a.aif there and write "a (1).aif".
    fs::copy(dir.path(), tree.path(), fs::copy_options::recursive);
    const Outcome run = convert({quiet, (tree / "a.wav").string(), (tree / "bad.wav").string()});
    EXPECT_EQ(run.exitCode, 1);
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 2U) << run.out;
    // A failure is still told on standard error, with no closing line.
    EXPECT_EQ(run.err, printed[1] + "\n");
    expectSuccessLine(printed[0], "a.wav", "a.aif", "16-bit");
    EXPECT_EQ(printed[1].rfind(kCross + "bad.wav: ", 0), 0U) << printed[1];
  }
}

// Every regular file below root, relative to it, sorted.
std::vector<std::string> filesBelow(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Whatever is not a folder is listed, hidden files included, so a stray partial output makes a
    // comparison of the full list fail. Folders left empty do not show.
    if (!entry.is_directory()) found.push_back(entry.path().lexically_relative(root).string());
  }
  // A directory is read in no defined order. The sort compares bytes, so upper-case names come
  // before lower-case ones, and expected lists have to be written or sorted the same way.
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(KorvaltConvert, OutputDirKeepsTheFoldersBelowEachFolderGiven) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> outputs;  // below out/, sorted
  } cases[] = {
      {{"--output-dir", "out"},
       {"Pads/a.aif", "Pads/deep/er/c.aif", "Pads/sub/b.wav", "b.wav", "d.aif"}},
      {{"--output-dir=out", "--subfolder"},
       {"AIFF/d.aif", "Pads/AIFF/a.aif", "Pads/deep/er/AIFF/c.aif", "Pads/sub/WAV/b.wav", "WAV/b.wav"}},
      {{"--out", "out/new/"},
       {"new/Pads/a.aif", "new/Pads/deep/er/c.aif", "new/Pads/sub/b.wav", "new/b.wav", "new/d.aif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempDir tree;
    test::writeFile(tree / "lib/Pads/a.wav", wav);
    test::writeFile(tree / "lib/Pads/sub/b.aif", aiff);
    test::writeFile(tree / "lib/Pads/deep/er/c.wav", wav);
    test::writeFile(tree / "single/d.wav", wav);
    const auto before = filesBelow(tree.path());
    auto arguments = c.options;
    // Below "lib" its folders are kept; what lies in "lib/Pads/sub" itself
    // and the named file go to the output folder itself.
    for (const char* location : {"lib", "lib/Pads/sub", "single/d.wav"}) arguments.push_back(location);
    const Outcome run = convert(arguments, tree.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, doneLine(5));
    ASSERT_EQ(lines(run.out).size(), 5U) << run.out;
    // The named file was given last, so its line is the fifth.
    expectSuccessLine(lines(run.out)[4], "d.wav", "d.aif", "16-bit");

    // The list of sources taken before the run, plus the outputs, must be the whole tree
    // afterwards. This shows both that no source vanished and that nothing was written beside one.
    auto expected = before;
    for (const auto& output : c.outputs) expected.push_back("out/" + output);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesBelow(tree.path()), expected) << "the sources' folders get nothing";
    // The last case writes one level deeper than the others, which is told from its first expected
    // output. Appending an empty name only adds a trailing separator and leaves the folder the
    // same.
    const fs::path out = tree / "out" / (c.outputs.front().rfind("new/", 0) == 0 ? "new" : "");
    const bool sub = c.options.size() > 1 && c.options[1] == "--subfolder";
    expectSameAudio(tree / "lib/Pads/deep/er/c.wav", out / (sub ? "Pads/deep/er/AIFF/c.aif" : "Pads/deep/er/c.aif"));
    expectSameAudio(tree / "lib/Pads/sub/b.aif", out / (sub ? "Pads/sub/WAV/b.wav" : "Pads/sub/b.wav"));
    expectSameAudio(tree / "lib/Pads/sub/b.aif", out / (sub ? "WAV/b.wav" : "b.wav"));
    expectSameAudio(tree / "single/d.wav", out / (sub ? "AIFF/d.aif" : "d.aif"));
  }
}

TEST_F(KorvaltConvert, OutputDirThatIsAFileIsAUsageError) {
  test::writeFile(dir / "a.wav", wav);
  test::writeFile(dir / "taken", std::string("x"));
  const Outcome run = convert({"--output-dir", "taken", "a.wav"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  // The system's own text is used instead of a literal. The program runs without translations, so
  // both sides give the same words for ENOTDIR.
  EXPECT_EQ(run.err, "korvalt-convert: taken: " + std::string(std::strerror(ENOTDIR)) + "\n");
  // A usage error comes before any conversion, so a.wav has no output and the file in the way is
  // still there.
  EXPECT_EQ(filesBelow(dir.path()), (std::vector<std::string>{"a.wav", "taken"}));
}

// An output folder inside a folder given holds earlier outputs, not sources:
// a re-run must not convert them back into a folder below it.
TEST_F(KorvaltConvert, OutputDirInsideAFolderGivenIsNotSearched) {
  // Each case runs the same command twice. The first run fills lib/conv with a.aif and sub/b.wav.
  // If the second run searched that folder, it would find four sources; it must find the same two
  // again, and gives them numbered names or skips them. The second case spells the folder
  // differently, so comparing the given texts would not be enough to recognise it.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> secondLines;
    std::vector<std::string> outputs;  // below lib/, sorted, after both runs
  } cases[] = {
      {"plain", {"-q", "--output-dir", "lib/conv"}, {"a.wav => a (1).aif", "b.aif => b (1).wav"},
       {"conv/a (1).aif", "conv/a.aif", "conv/sub/b (1).wav", "conv/sub/b.wav"}},
      {"through another spelling", {"-q", "--output-dir", "./lib/../lib/conv/"},
       {"a.wav => a (1).aif", "b.aif => b (1).wav"},
       {"conv/a (1).aif", "conv/a.aif", "conv/sub/b (1).wav", "conv/sub/b.wav"}},
      {"skipping", {"-q", "--skip-existing", "--output-dir", "lib/conv"},
       {kDash + "a.wav: skipped, a.aif exists", kDash + "b.aif: skipped, b.wav exists"},
       {"conv/a.aif", "conv/sub/b.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    test::writeFile(tree / "lib/a.wav", wav);
    test::writeFile(tree / "lib/sub/b.aif", aiff);
    auto arguments = c.options;
    arguments.push_back("lib");
    const Outcome first = convert(arguments, tree.path());
    EXPECT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(lines(first.out).size(), 2U) << first.out;
    const Outcome second = convert(arguments, tree.path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const auto printed = lines(second.out);
    ASSERT_EQ(printed.size(), c.secondLines.size()) << second.out;
    // The expected texts are beginnings of lines: a converted file's line goes on with its summary
    // in brackets.
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i].rfind(c.secondLines[i], 0), 0U) << printed[i];

    std::vector<std::string> expected{"a.wav", "sub/b.aif"};
    expected.insert(expected.end(), c.outputs.begin(), c.outputs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesBelow(tree / "lib"), expected);
    expectSameAudio(tree / "lib/a.wav", tree / "lib/conv/a.aif");
    expectSameAudio(tree / "lib/sub/b.aif", tree / "lib/conv/sub/b.wav");
  }
}

// A skipped file gets a line, is counted in the closing line and leaves the exit status at 0. The
// file that caused the skip keeps its content, even when that content is no audio.
TEST_F(KorvaltConvert, SkipExistingReportsAndDoesNotFail) {
  test::writeFile(dir / "a.wav", wav);
  test::writeFile(dir / "b.wav", wav);
  test::writeFile(dir / "c.aif", aiff);
  test::writeFile(dir / "a.aif", std::string("old"));
  test::writeFile(dir / "out/c.wav", std::string("old"));
  const Outcome first = convert({"--skip-existing", "a.wav", "b.wav", "c.aif"}, dir.path());
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, doneLine(3));
  const auto printed = lines(first.out);
  ASSERT_EQ(printed.size(), 3U) << first.out;
  EXPECT_EQ(printed[0], kDash + "a.wav: skipped, a.aif exists");
  expectSuccessLine(printed[1], "b.wav", "b.aif", "16-bit");
  expectSuccessLine(printed[2], "c.aif", "c.wav", "24-bit");
  EXPECT_EQ(text(dir / "a.aif"), "old");

  // A second run skips everything; with the output folder its files count.
  const Outcome again = convert({"-q", "--skip-existing", "a.wav", "b.wav", "c.aif"}, dir.path());
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, kDash + "a.wav: skipped, a.aif exists\n" + kDash + "b.wav: skipped, b.aif exists\n" + kDash +
                           "c.aif: skipped, c.wav exists\n");
  // What exists is judged where the output would go. out/ has c.wav but no a.aif, so a.wav is
  // converted although an a.aif lies beside it. "bad" does not exist: it gets no report line,
  // hence two lines for three paths, but it raises the exit status.
  const Outcome below = convert({"-q", "--skip-existing", "--output-dir", "out", "a.wav", "bad", "c.aif"}, dir.path());
  EXPECT_EQ(below.exitCode, 1) << "a path that cannot be used still fails the run";
  ASSERT_EQ(lines(below.out).size(), 2U) << below.out;
  expectSuccessLine(lines(below.out)[0], "a.wav", "a.aif", "16-bit");
  EXPECT_EQ(lines(below.out)[1], kDash + "c.aif: skipped, c.wav exists");
  EXPECT_EQ(text(dir / "out/c.wav"), "old");
  expectSameAudio(dir / "a.wav", dir / "out/a.aif");
}

// Beside the sources the outputs of an earlier run are found again as
// sources: each one's output name is then a file of the batch, which exists
// and so is skipped, instead of making numbered copies both ways.
TEST_F(KorvaltConvert, SkipExistingReRunOverAFolderConvertsNothingTwice) {
  test::writeFile(dir / "lib/a.wav", wav);
  test::writeFile(dir / "lib/sub/b.aif", aiff);
  test::writeFile(dir / "lib/Pad.wav", wav);
  test::writeFile(dir / "lib/Pad.aif", aiff);
  // Four jobs make the test meaningful: whether a file is skipped must not depend on which
  // conversion happens to finish first.
  const Outcome first = convert({"-q", "--skip-existing", "--jobs", "4", "lib"}, dir.path());
  EXPECT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(lines(first.out).size(), 4U) << first.out;
  // The lines follow a fixed order that ignores case, so a.wav comes before Pad.aif although "P"
  // is the smaller byte. Pad.wav and Pad.aif are each the other's output name, and so both are
  // skipped and neither is replaced.
  expectSuccessLine(lines(first.out)[0], "a.wav", "a.aif", "16-bit");
  EXPECT_EQ(lines(first.out)[1], kDash + "Pad.aif: skipped, Pad.wav exists");
  EXPECT_EQ(lines(first.out)[2], kDash + "Pad.wav: skipped, Pad.aif exists");
  expectSuccessLine(lines(first.out)[3], "b.aif", "b.wav", "24-bit");
  const auto afterFirst = filesBelow(dir.path());

  const Outcome again = convert({"-q", "--skip-existing", "--jobs", "4", "lib"}, dir.path());
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // The search now finds six files, the four sources and the two outputs of the first run. Each
  // has its counterpart beside it, so all six are skipped and the tree stays as it was.
  EXPECT_EQ(again.out, kDash + "a.aif: skipped, a.wav exists\n" + kDash + "a.wav: skipped, a.aif exists\n" + kDash +
                           "Pad.aif: skipped, Pad.wav exists\n" + kDash + "Pad.wav: skipped, Pad.aif exists\n" + kDash +
                           "b.aif: skipped, b.wav exists\n" + kDash + "b.wav: skipped, b.aif exists\n");
  EXPECT_EQ(filesBelow(dir.path()), afterFirst);
  EXPECT_TRUE(test::readFile(dir / "lib/Pad.wav") == wav);
  EXPECT_TRUE(test::readFile(dir / "lib/Pad.aif") == aiff);
  expectSameAudio(dir / "lib/a.wav", dir / "lib/a.aif");
  expectSameAudio(dir / "lib/sub/b.aif", dir / "lib/sub/b.wav");
}

// A lower-case "aiff" folder run twice with --subfolder: where names ignore
// case (Windows) it takes the outputs and is left out of the second run's
// search; where they do not (Linux) the outputs go to a new "AIFF". Either
// way no output is converted back.
TEST_F(KorvaltConvert, SubfolderOfAnyCaseIsNotSearchedAgain) {
  test::writeFile(dir / "kit/kick.wav", wav);
  fs::create_directories(dir / "kit/aiff");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Outcome outcome = convert({"-q", "--skip-existing", "--subfolder", "kit"}, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // A single line in both runs shows that the output of the first run is not taken as a source
    // by the second.
    ASSERT_EQ(lines(outcome.out).size(), 1U) << outcome.out;
    if (run == 0) expectSuccessLine(lines(outcome.out)[0], "kick.wav", "kick.aif", "16-bit");
    else EXPECT_EQ(lines(outcome.out)[0], kDash + "kick.wav: skipped, kick.aif exists");
  }
  // On Linux the empty "aiff" folder stays beside the new "AIFF" one, but filesBelow() lists no
  // folders, so only the output's own path shows where it went.
  const std::string folder = kUnderWine ? "aiff" : "AIFF";
  EXPECT_EQ(filesBelow(dir / "kit"), (std::vector<std::string>{folder + "/kick.aif", "kick.wav"}));
  expectSameAudio(dir / "kit/kick.wav", dir / "kit" / folder / "kick.aif");
}

// The path in the form Windows takes at any length (\\?\Z:\tmp\...), under
// Wine, whose drive Z: is the host's root.
std::string systemForm(const fs::path& path) {
  std::string text = path.string();
  // In this form Windows takes the path literally and does not turn "/" into "\", so the
  // separators must be replaced before the prefix is added. /tmp/x becomes \\?\Z:\tmp\x. The path
  // has to be absolute, since the drive stands directly before it.
  std::replace(text.begin(), text.end(), '/', '\\');
  return "\\\\?\\Z:" + text;
}

// A tree deeper than 260 characters, given as it is, through its deepest
// folder, and (under Wine) in the \\?\ form for the tree and --output-dir:
// every file converted, none left out without a word.
TEST_F(KorvaltConvert, LongPathsAndTheirSystemFormAreConverted) {
  fs::path deep = "lib";
  // Each folder name has 34 characters, so with its separator it adds 35: nine of them and "lib"
  // make 318 characters before the temporary folder is counted. A single name stays well below the
  // limit that file systems set for one name.
  for (int i = 0; i < 9; ++i) deep /= "a folder with a rather long name " + std::to_string(i);
  ASSERT_GT((dir / deep).string().size(), 300U);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    fs::path outputs;  // where the outputs of lib go
    bool deepOnly;
  } cases[] = {
      {"the tree", {(dir / "lib").string()}, "lib", false},
      {"its deepest folder", {(dir / deep).string()}, "lib", true},
      {"\\\\?\\ forms", {"--output-dir", systemForm(dir / "out"), systemForm(dir / "lib")}, "out", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!kUnderWine && std::string(c.name) == "\\\\?\\ forms") continue;
    // The cases share one folder, so the trees of the case before are removed first. A top.aif
    // left behind would be a further source and would push the new output to "top (1).aif".
    fs::remove_all(dir / "lib");
    fs::remove_all(dir / "out");
    test::writeFile(dir / "lib/top.wav", wav);
    test::writeFile(dir / deep / "deep.wav", wav);
    std::vector<std::string> arguments = {"-q"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome run = convert(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Taking "lib" off the front of deep lets one expression serve both places: the outputs lie
    // below lib itself, or below out with the same folders under it.
    const fs::path deepOutput = dir / c.outputs / deep.lexically_relative("lib") / "deep.aif";
    if (c.deepOnly) {
      ASSERT_EQ(lines(run.out).size(), 1U) << run.out;
    } else {
      ASSERT_EQ(lines(run.out).size(), 2U) << run.out;
      expectSameAudio(dir / "lib/top.wav", dir / c.outputs / "top.aif");
    }
    expectSameAudio(dir / deep / "deep.wav", deepOutput);
  }
}

// Folders whose names end in a dot or a space, which the Windows shell
// cannot open, inside a tree and given themselves: converted all the same.
TEST_F(KorvaltConvert, FoldersEndingInADotOrASpaceAreConverted) {
  // The two names differ in kind: one ends in a dot and the other in a space. Windows drops either
  // of them from a path unless the path is given in its literal form, and would then look for a
  // folder that does not exist.
  test::writeFile(dir / "lib/Pads./a.wav", wav);
  test::writeFile(dir / "lib/Keys /b.aif", aiff);
  const Outcome tree = convert({"-q", (dir / "lib").string()}, dir.path());
  EXPECT_EQ(tree.exitCode, 0) << tree.err;
  EXPECT_EQ(lines(tree.out).size(), 2U) << tree.out;
  expectSameAudio(dir / "lib/Pads./a.wav", dir / "lib/Pads./a.aif");
  expectSameAudio(dir / "lib/Keys /b.aif", dir / "lib/Keys /b.wav");
  // The run before left an a.aif beside a.wav, so this folder now holds two sources. Only the
  // output of a.wav is checked here.
  const Outcome given = convert({"-q", "--subfolder", (dir / "lib/Pads.").string()}, dir.path());
  EXPECT_EQ(given.exitCode, 0) << given.err;
  expectSameAudio(dir / "lib/Pads./a.wav", dir / "lib/Pads./AIFF/a.aif");
}

// Names Windows keeps for devices fail there with that reason, whatever
// their case, extension or trailing spaces; elsewhere they are names like any.
TEST_F(KorvaltConvert, ReservedNamesFailOnWindowsWithTheirReason) {
  for (const char* name : {"CON.wav", "COM1.wav", "prn .wav", "take.wav"}) test::writeFile(dir / "lib" / name, wav);
  test::writeFile(dir / "lib/nul.aif", aiff);
  const Outcome run = convert({"-q", (dir / "lib").string()}, dir.path());
  // Both systems print five lines in the same order, which ignores case, with take.wav at the end.
  // That last line is therefore checked for both after the branch.
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 5U) << run.out;
  if (kUnderWine) {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(printed[0], kCross + "COM1.wav: reserved name on Windows");
    EXPECT_EQ(printed[1], kCross + "CON.wav: reserved name on Windows");
    EXPECT_EQ(printed[2], kCross + "nul.aif: reserved name on Windows");
    EXPECT_EQ(printed[3], kCross + "prn .wav: reserved name on Windows");
    // The four reserved names stay as they were, and take.aif is the only new file, so a refused
    // name leaves nothing behind.
    EXPECT_EQ(filesBelow(dir / "lib"),
              (std::vector<std::string>{"COM1.wav", "CON.wav", "nul.aif", "prn .wav", "take.aif", "take.wav"}));
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    expectSameAudio(dir / "lib/CON.wav", dir / "lib/CON.aif");
    expectSameAudio(dir / "lib/nul.aif", dir / "lib/nul.wav");
  }
  expectSuccessLine(printed[4], "take.wav", "take.aif", "16-bit");
}

// Reports, closing line and every output byte are those of one job at a time.
TEST_F(KorvaltConvert, JobsChangeNeitherOutputsNorLines) {
  const auto makeTree = [&](const fs::path& root) {
    for (int i = 0; i < 8; ++i) {
      // The remainder spreads the files over three folders, with 0, 3 and 6 in d0, 1, 4 and 7 in
      // d1, and 2 and 5 in d2. The lengths run from 500 to 2600 frames, so that jobs running side
      // by side end at different times and could get their lines out of order.
      test::writeFile(root / "lib" / ("d" + std::to_string(i % 3)) / ("take " + std::to_string(i) + ".wav"), loopedWav(500U + 300U * static_cast<std::uint32_t>(i)));
    }
    test::writeFile(root / "lib/d0/loop.aif", aiff);
    // An occupied name that is also a source, because the search goes by the extension. Like
    // broken.wav below it holds no audio and fails, which is why each run is expected to end with
    // status 1.
    test::writeFile(root / "lib/d0/take 1.aif", std::string("taken"));
    test::writeFile(root / "lib/d1/broken.wav", std::string("RIFF"));
    test::writeFile(root / "named/take 1.wav", loopedWav(200));
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--subfolder"}, {"--output-dir", "out", "--subfolder"}, {"--skip-existing"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    std::optional<Outcome> oneJob;
    std::vector<std::string> oneJobFiles;
    std::map<std::string, Bytes> oneJobBytes;
    for (const char* jobs : {"1", "4"}) {
      TempDir tree;
      makeTree(tree.path());
      auto arguments = options;
      // lib/d0 is given again after lib, so its files are in the batch twice and compete for
      // output names, the case in which parallel jobs could most easily choose differently.
      for (const char* argument : {"--jobs", jobs, "lib", "named/take 1.wav", "lib/d0"}) arguments.emplace_back(argument);
      const Outcome run = convert(arguments, tree.path());
      EXPECT_EQ(run.exitCode, 1) << run.err;
      std::map<std::string, Bytes> bytes;
      for (const auto& file : filesBelow(tree.path())) bytes[file] = test::readFile(tree / file);
      // The run with one job comes first and is kept as the measure; the run with four jobs is
      // compared with it. The order of the two values in the loop therefore matters.
      if (!oneJob) {
        oneJob = run;
        oneJobFiles = filesBelow(tree.path());
        oneJobBytes = bytes;
        // lib holds 11 files: eight takes, loop.aif, "take 1.aif" and broken.wav. The named file
        // is the twelfth, and lib/d0 adds its five again, which makes 17.
        EXPECT_EQ(lines(run.out).size(), 17U) << run.out;
        continue;
      }
      // The two runs work in different temporary folders. Their texts can still be equal because
      // report lines hold bare names.
      EXPECT_EQ(run.out, oneJob->out);
      EXPECT_EQ(run.err, oneJob->err);
      EXPECT_EQ(filesBelow(tree.path()), oneJobFiles);
      EXPECT_TRUE(bytes == oneJobBytes) << "an output differs";
    }
  }
}

// Several files in flight when the signal comes: each is cancelled and
// leaves nothing; what finished before has its line. Retried with more data
// when every file finished before the signal reached it.
TEST_F(KorvaltConvert, InterruptingParallelJobsLeavesNoHiddenFile) {
  // The sizes are 4, 8, 16 and 32 times 2^20 frames of 4 bytes each, so the six files have 16 MiB
  // each at first and 128 MiB at the end. The small size comes first to keep the test short on a
  // slow machine.
  for (std::uint32_t frames = 4U << 20; frames <= 32U << 20; frames *= 2) {
    TempDir tree;
    const Bytes big = ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", Bytes(frames * 4U, 5)).build();
    for (const char* folder : {"a", "b", "c", "d", "e", "f"}) test::writeFile(tree / folder / "big.wav", big);
    Capture capture;
    const pid_t child = start({"--jobs", "4", "--subfolder", tree.path().string()}, capture);
    // Interrupt once four outputs are being written.
    const auto writing = [&] {
      int count = 0;
      // With --subfolder each source folder gets its own AIFF folder, so the number of these
      // folders tells how many conversions have begun.
      for (const char* folder : {"a", "b", "c", "d", "e", "f"}) count += fs::exists(tree / folder / "AIFF") ? 1 : 0;
      return count;
    };
    // Without the limit, a program that hangs or fails early would keep the test waiting for
    // folders that never appear. The signal is sent after the limit too, and the checks then show
    // what went wrong.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writing() < 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, SIGINT);
    const Outcome run = finish(child, capture);
    if (run.exitCode == 0) continue;  // finished before the signal
    EXPECT_EQ(run.exitCode, 130) << run.err;
    // Every output present is complete and has its line; no other file is left.
    std::vector<std::string> expected;
    std::vector<std::string> reported;
    for (const auto& line : lines(run.out)) {
      EXPECT_EQ(line.rfind("big.wav => big.aif  [", 0), 0U) << line;
    }
    for (const auto& file : filesBelow(tree.path())) {
      if (file.find("/AIFF/") == std::string::npos) continue;
      expected.push_back(file);
      const Seen seen = readWithSndfile(tree / file);
      EXPECT_EQ(seen.frames, frames) << file;
      // Each data byte is 5, so each 16-bit sample is 0x0505 and is read as 0x05050000. A block
      // that was never written would show as zeros although the frame count is right.
      EXPECT_TRUE(std::all_of(seen.samples.begin(), seen.samples.end(), [](int s) { return s == 0x05050000; })) << file;
    }
    // The sources have the same name, so a line does not tell which file it belongs to. Only the
    // number of lines can be compared with the number of outputs found.
    EXPECT_EQ(lines(run.out).size(), expected.size()) << run.out;
    for (const auto& file : filesBelow(tree.path())) {
      EXPECT_TRUE(file.find("/AIFF/") != std::string::npos || fs::path(file).filename() == "big.wav") << file;
      EXPECT_NE(fs::path(file).filename().string().front(), '.') << "hidden file left: " << file;
    }
    // All six converted before the signal (a cancel still puts in place what
    // was converted): bigger files, so that it meets running conversions.
    if (expected.size() == 6U) continue;
    EXPECT_LT(expected.size(), 6U);
    return;
  }
  // Reached only when every size was converted in full, since a run that was really interrupted
  // returns from inside the loop.
  FAIL() << "every conversion finished before the signal reached it";
}

// A file with something of everything --info shows.
Bytes richWav() {
  // A frame takes 4 bytes, so 402 bytes are 100 frames and 2 bytes left over, and --info is
  // expected to say 100. The second loop has type 2 and a play count of 3, shown as "backward,
  // plays 3 times". Only cue point 5 has a label, and the comment holds a line feed, which must
  // not break the output into another line.
  return ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(2, 44100, 16))
      .chunk("data", Bytes(402, 0x11))
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 49, 0, 0}, {2, 2, 20, 29, 0, 3}}))
      .chunk("cue ", test::cueData({{1, 10}, {5, 70}}))
      .chunk("LIST", test::listData("adtl", {{"labl", test::cueTextData(5, "Intro \"A\"")}}))
      .chunk("inst", test::instData(60, 0, -6, 10, 100, 5, 120))
      .chunk("LIST", test::listData("INFO", {{"INAM", test::zeroText("Pad")}, {"ICMT", test::zeroText("two\nlines")}}))
      .build();
}

TEST_F(KorvaltConvert, InfoDescribesEachFileAndWritesNothing) {
  test::writeFile(dir / "rich.wav", richWav());
  test::writeFile(dir / "b.aif", aiff);
  test::writeFile(dir / "bad.wav", std::string("RIFF but nothing more"));
  const auto before = filesBelow(dir.path());
  const Outcome run = convert({"--info", "rich.wav", "b.aif", "bad.wav"}, dir.path());
  EXPECT_EQ(run.exitCode, 1) << "a file that cannot be read";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(filesBelow(dir.path()), before);
  // The warnings are the conversion's own texts, checked where they are made.
  const auto warned = [](const std::vector<std::string>& warnings, const std::string& none, const std::string& some) {
    std::string lines = "  " + (warnings.empty() ? none : some) + "\n";
    for (const auto& w : warnings) lines += "     \xE2\x9A\xA0\xEF\xB8\x8E " + w + "\n";
    return lines;
  };
  const FileDescription rich = describeFile(dir / "rich.wav");
  const FileDescription b = describeFile(dir / "b.aif");
  // The expected text below is made from these same lists, so an empty list on both sides would
  // agree. The fixed counts make sure that there are warnings to show.
  EXPECT_EQ(rich.warnings.size(), 3U);
  EXPECT_EQ(b.warningsKeepingText.size(), 1U);
  EXPECT_EQ(run.out,
            "rich.wav\n"
            "  Format: WAV, 16-bit, stereo, 44100 Hz\n"
            "  Frames: 100\n"
            "  Loop 1: frames 10 to 49, forward, endless\n"
            "  Loop 2: frames 20 to 29, backward, plays 3 times\n"
            "  Cue point 1: frame 10\n"
            "  Cue point 5: frame 70, \"Intro \"A\"\"\n"
            "  Instrument: root key 60, fine tune 0 ct, gain -6 dB, keys 10 to 100, velocities 5 to 120\n"
            "  Title: Pad\n"
            "  Comment: two / lines\n"
            "  Chunks: fmt  (16), data (402), smpl (84), cue  (52), LIST (26), inst (7), LIST (34)\n" +
                warned(rich.warnings, "A conversion gives no warning.", "A conversion warns:") +
                warned(rich.warningsKeepingText, "With --keep-text it gives no warning.", "With --keep-text it warns:") +
                "\n"
                "b.aif\n"
                "  Format: AIFF, 24-bit, mono, 48000 Hz\n"
                "  Frames: 2000\n"
                "  Loop 1: frames 5 to 39, forward, endless\n"
                "  Marker 1: frame 5, \"start\"\n"
                "  Marker 2: frame 40, \"end\"\n"
                "  Instrument: root key 64, fine tune 0 ct, gain 0 dB, keys 0 to 127, velocities 1 to 127\n"
                "  Chunks: COMM (18), MARK (24), INST (20), SSND (6008)\n"
                "  A conversion gives no warning.\n" +
                warned(b.warningsKeepingText, "With --keep-text it gives no warning.", "With --keep-text it warns:") +
                "\n" + kCross + "bad.wav: The RIFF file is not a WAVE file.\n");
}

TEST_F(KorvaltConvert, InfoJsonHoldsWhatOurReadersSee) {
  test::writeFile(dir / "rich.wav", richWav());
  test::writeFile(dir / "tree/b.aif", aiff);
  test::writeFile(dir / "tree/bad.wav", std::string("RIFF but nothing more"));
  for (const bool keepText : {false, true}) {
    SCOPED_TRACE(keepText);
    std::vector<std::string> arguments{"--info", "--json", "rich.wav", "tree"};
    if (keepText) arguments.insert(arguments.begin(), "--keep-text");
    const Outcome run = convert(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    // Text that is not valid JSON makes parse throw, which GoogleTest reports as a failure of this
    // test.
    const auto all = nlohmann::json::parse(run.out);
    ASSERT_EQ(all.size(), 3U) << run.out;
    for (const auto& entry : all) {
      std::string given = entry.at("path").get<std::string>();
      // Windows joins a folder and a name with a backslash.
      if (kUnderWine) std::replace(given.begin(), given.end(), '\\', '/');
      // The test calls the reading code directly on the same file and compares field by field.
      // This checks how the values are put into JSON; whether they are right is left to the tests
      // that use fixed texts.
      const FileDescription d = describeFile(dir / given);
      SCOPED_TRACE(d.path);
      if (d.error) {
        EXPECT_EQ(entry.at("error"), *d.error);
        EXPECT_EQ(entry.at("errorCode"), "notWAVE");
        // The three members are path, error and errorCode. Nothing of the format may appear for a
        // file that could not be read.
        EXPECT_EQ(entry.size(), 3U) << "path and error only";
        continue;
      }
      EXPECT_EQ(entry.at("format"), d.format);
      EXPECT_EQ(entry.at("channels"), d.channels);
      EXPECT_EQ(entry.at("bitsPerSample"), d.bitsPerSample);
      EXPECT_EQ(entry.at("sampleRate"), d.sampleRate);
      EXPECT_EQ(entry.at("frames"), d.frames);
      ASSERT_EQ(entry.at("loops").size(), d.loops.size());
      for (std::size_t i = 0; i < d.loops.size(); ++i) {
        const auto& loop = entry["loops"][i];
        EXPECT_EQ(loop.at("start"), d.loops[i].start);
        EXPECT_EQ(loop.at("end"), d.loops[i].end);
        EXPECT_EQ(loop.at("type"), d.loops[i].typeName.value_or("?"));
        EXPECT_EQ(loop.at("playCount"), d.loops[i].playCount);
      }
      ASSERT_EQ(entry.at("markers").size(), d.markers.size());
      for (std::size_t i = 0; i < d.markers.size(); ++i) {
        const auto& marker = entry["markers"][i];
        EXPECT_EQ(marker.at("id"), d.markers[i].id);
        EXPECT_EQ(marker.at("position"), d.markers[i].position);
        // A marker without a name must have no "name" member at all. Using the same replacement on
        // both sides makes an absent member equal to an empty optional, and a name on one side
        // only becomes a difference.
        EXPECT_EQ(marker.value("name", std::string("(none)")), d.markers[i].name.value_or("(none)"));
      }
      const auto& inst = entry.at("instrument");
      EXPECT_EQ(inst.at("rootKey"), d.instrument->rootKey);
      EXPECT_EQ(inst.at("fineTune"), d.instrument->fineTune);
      EXPECT_EQ(inst.at("gain"), d.instrument->gain.value());
      EXPECT_EQ(inst.at("lowNote"), d.instrument->lowNote.value());
      EXPECT_EQ(inst.at("highVelocity"), d.instrument->highVelocity.value());
      EXPECT_EQ(entry.value("text", nlohmann::json::object()).value("title", std::string("(none)")),
                d.text.title.value_or("(none)"));
      EXPECT_EQ(entry.value("text", nlohmann::json::object()).value("comment", std::string("(none)")),
                d.text.comment.value_or("(none)"));
      EXPECT_FALSE(entry.value("text", nlohmann::json::object()).contains("artist"));
      ASSERT_EQ(entry.at("chunks").size(), d.chunks.size());
      for (std::size_t i = 0; i < d.chunks.size(); ++i) {
        EXPECT_EQ(entry["chunks"][i].at("id"), d.chunks[i].id);
        EXPECT_EQ(entry["chunks"][i].at("size"), d.chunks[i].size);
      }
      // --keep-text changes what a conversion would lose, so the program must report the list that
      // belongs to the option it was given.
      const auto& warnings = keepText ? d.warningsKeepingText : d.warnings;
      EXPECT_EQ(entry.value("warnings", std::vector<std::string>{}), warnings);
      // The member is left out when there are no warnings, rather than given as an empty array.
      EXPECT_EQ(entry.contains("warnings"), !warnings.empty());
      EXPECT_EQ(entry.value("warningCodes", std::vector<std::string>{}).size(), warnings.size());
      EXPECT_FALSE(entry.contains("error"));
    }
  }
}

TEST_F(KorvaltConvert, InfoWithoutFilesAndItsUsageErrors) {
  test::writeFile(dir / "notes.txt", std::string("notes"));
  const Outcome json = convert({"--info", "--json", "notes.txt"}, dir.path());
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, kNotice);
  const Outcome text = convert({"--info", "notes.txt"}, dir.path());
  EXPECT_EQ(text.exitCode, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, kNotice);
  // Options that say where outputs go contradict --info, which writes none, so both are refused,
  // and so is --info without a path. Unlike a run that finds no audio, these errors are checked
  // only for the status and an empty standard output.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--info", "--subfolder", "notes.txt"},
                                                                      {"--info", "--output-dir=x", "notes.txt"},
                                                                      {"--info"}}) {
    const Outcome run = convert(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.out, "");
  }
}

// A reader that goes away (a pipe into head) is a report that cannot be
// written: the run stops and says so, and the outputs in progress go with it
// instead of the signal ending the program around them.
TEST_F(KorvaltConvert, ClosedReportPipeStopsTheRunAndLeavesNoPartialFile) {
  // 2^22 bytes at 4 bytes a frame are 2^20 frames, the number each output that was finished must
  // have. Twelve such files with four jobs mean that others are in progress when the first line
  // cannot be written.
  const Bytes big = ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", Bytes(1U << 22, 5)).build();
  for (int i = 0; i < 12; ++i) test::writeFile(dir / ("t" + std::to_string(10 + i) + ".wav"), big);
  int fds[2];
  // The reading end is closed before the program starts, so its very first write fails. If it were
  // closed later, the pipe's buffer could take the short lines without an error.
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  Capture capture;
  const pid_t child = start({"-q", "--jobs", "4", dir.path().string()}, capture, {}, -1, fds[1]);
  ::close(fds[1]);
  const Outcome run = finish(child, capture);
  // A program killed by SIGPIPE would show 141 here, which is 128 plus 13. Status 1 and the
  // message show that it saw the failed write itself and ended in order.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "korvalt-convert: cannot write the report: " + std::string(std::strerror(EPIPE)) + "\n");
  for (const auto& file : filesBelow(dir.path())) {
    EXPECT_NE(fs::path(file).filename().string().front(), '.') << "hidden file left: " << file;
    if (fs::path(file).extension() == ".aif") {
      EXPECT_EQ(readWithSndfile(dir / file).frames, 1 << 20) << file;
    }
  }
}

// The description of a file into a pipe nobody reads gives the system's
// reason too, as text and as JSON.
TEST_F(KorvaltConvert, InfoIntoAClosedPipeSaysBrokenPipe) {
  test::writeFile(dir / "a.wav", wav);
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--info", (dir / "a.wav").string()},
                                                                      {"--info", "--json", (dir / "a.wav").string()}}) {
    // Each form of the output gets its own pipe, since both ends of the last one are closed by the
    // time its run has ended.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    Capture capture;
    const pid_t child = start(arguments, capture, {}, -1, fds[1]);
    ::close(fds[1]);
    const Outcome run = finish(child, capture);
    EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.err, "korvalt-convert: cannot write the report: " + std::string(std::strerror(EPIPE)) + "\n")
        << ::testing::PrintToString(arguments);
  }
}

// Three ways to find nothing: an empty folder, a file that is no audio, and a folder whose one WAV
// lies in a folder named AIFF. The last case runs without --subfolder, so such a folder is left
// out of the search whether or not that option is given.
TEST_F(KorvaltConvert, NothingToConvert) {
  fs::create_directories(dir / "empty");
  test::writeFile(dir / "notes.txt", std::string("notes"));
  test::writeFile(dir / "only/AIFF/a.wav", wav);
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {(dir / "empty").string()},
           {(dir / "notes.txt").string()},
           {(dir / "only").string()},
       }) {
    const Outcome run = convert(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.front();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kNotice);
  }
}

// Each path that cannot be used is named on standard error with the reason
// and makes the exit status 1; the usable ones are still converted.
TEST_F(KorvaltConvert, UnusablePathsAreNamedAndFailTheRun) {
  test::writeFile(dir / "a.wav", wav);
  // The link exists as a directory entry, but opening it leads to a file that does not, so the
  // reason is the same as for a path that is wrong altogether.
  fs::create_symlink(dir / "gone.wav", dir / "dangling.wav");
  const std::string missing = (dir / "no/such/file").string();
  const std::string dangling = (dir / "dangling.wav").string();
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string err;  // the notice too when no file is left
  } cases[] = {
      {"beside a good file", {(dir / "a.wav").string(), missing},
       "korvalt-convert: " + missing + ": No such file or directory\n" + doneLine(1)},
      {"alone", {missing}, "korvalt-convert: " + missing + ": No such file or directory\n" + kNotice},
      {"dangling link", {dangling}, "korvalt-convert: " + dangling + ": No such file or directory\n" + kNotice},
      {"control characters in the path", {(dir / "x\n\x1b[2J").string()},
       "korvalt-convert: " + (dir / "x??[2J").string() + ": No such file or directory\n" + kNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = convert(c.arguments);
    // The status is 1 even where the notice says that no files were found: a path that could not
    // be used outweighs the 2 of an empty batch.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
    // The report line of the good file, if there is one.
    EXPECT_EQ(lines(run.out).size(), c.arguments.size() - 1);
  }
  EXPECT_EQ(test::readFile(dir / "a.wav"), wav);
  expectSameAudio(dir / "a.wav", dir / "a.aif");
}

// A FIFO named like an audio file, given or found in a folder, fails at
// once instead of waiting for a writer; the real file beside it converts.
TEST_F(KorvaltConvert, FifoIsRefusedWithoutWaiting) {
  if (kUnderWine) GTEST_SKIP() << "Windows has no FIFOs in folders";
  for (const bool inFolder : {false, true}) {
    SCOPED_TRACE(inFolder ? "found in a folder" : "given");
    TempDir tree;
    test::writeFile(tree / "in" / "real.wav", wav);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A program that simply opened it would never end, and finish() would wait with it.
    ASSERT_EQ(::mkfifo((tree / "in" / "pipe.wav").c_str(), 0600), 0);
    // With a single job, a conversion stuck on the FIFO would also hold up real.wav behind it.
    std::vector<std::string> arguments{"--jobs", "1"};
    if (inFolder) {
      arguments.push_back((tree / "in").string());
    } else {
      arguments.push_back((tree / "in" / "pipe.wav").string());
      arguments.push_back((tree / "in" / "real.wav").string());
    }
    const Outcome run = convert(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 2U) << run.out;
    EXPECT_EQ(printed[0], kCross + "pipe.wav: Not a regular file");
    expectSuccessLine(printed[1], "real.wav", "real.aif", "16-bit");
    expectSameAudio(tree / "in" / "real.wav", tree / "in" / "real.aif");
    // The FIFO must still be there, neither removed nor replaced by an ordinary file.
    EXPECT_TRUE(fs::is_fifo(tree / "in" / "pipe.wav"));
    EXPECT_EQ(test::readFile(tree / "in" / "real.wav"), wav);
  }
}

// A name with a line feed and terminal sequences gives one report line
// without them.
TEST_F(KorvaltConvert, HostileNameStaysOnItsLine) {
  if (kUnderWine) GTEST_SKIP() << "Windows names cannot hold control characters";
  const std::string name = "t\x1b]0;title\x07\nx\xC2\x9B.wav";
  test::writeFile(dir / name, wav);
  const Outcome run = convert({(dir / name).string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 1U) << run.out;
  expectSuccessLine(printed[0], "t?]0;title??x?.wav", "t?]0;title??x?.aif", "16-bit");
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  expectSameAudio(dir / name, dir / "t\x1b]0;title\x07\nx\xC2\x9B.aif");
}

// Bytes that are not UTF-8 and a direction control in a name reach neither
// the report line nor the --info block; the JSON has U+FFFD for the bytes.
TEST_F(KorvaltConvert, NameThatIsNotUtf8OrTurnsTheTextAround) {
  if (kUnderWine) GTEST_SKIP() << "Windows names are UTF-16";
  const std::string name = "r\xE2\x80\xAEvaw\xFF.wav";
  test::writeFile(dir / name, wav);
  const Outcome info = convert({"--info", (dir / name).string()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("r?vaw?.wav\n"), std::string::npos) << info.out;
  const Outcome json = convert({"--info", "--json", (dir / name).string()});
  // JSON keeps the direction control, since a program reading it needs the true name. Only the
  // byte 0xFF, which no UTF-8 text can hold, is replaced, by the three bytes of U+FFFD. The loop
  // further down therefore looks at the other two outputs only.
  EXPECT_NE(json.out.find("r\xE2\x80\xAEvaw\xEF\xBF\xBD.wav\""), std::string::npos) << json.out;
  const Outcome run = convert({(dir / name).string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 1U) << run.out;
  expectSuccessLine(printed[0], "r?vaw?.wav", "r?vaw?.aif", "16-bit");
  for (const Outcome* shown : {&info, &run}) {
    EXPECT_EQ(shown->out.find("\xE2\x80\xAE"), std::string::npos) << shown->out;
    EXPECT_EQ(shown->out.find('\xFF'), std::string::npos) << shown->out;
  }
  expectSameAudio(dir / name, dir / "r\xE2\x80\xAEvaw\xFF.aif");
}

// A WAV file with three loops, of which AIFF keeps two.
Bytes threeLoopWav() {
  ChunkFile file = ChunkFile::wav();
  // 400 bytes of 16-bit mono are 200 frames, and the last loop ends at 149. All three loops are
  // thus valid, and the third is lost only because AIFF has room for two, a sustain and a release
  // loop.
  return file.chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("data", Bytes(400, 7))
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 49, 0, 0}, {2, 0, 60, 99, 0, 0}, {3, 0, 110, 149, 0, 0}}))
      .build();
}

// --json names every file as it was given and written, so that names alike
// in nested folders stay apart, and gives each warning and error a code that
// no language changes.
TEST_F(KorvaltConvert, JsonRunNamesFilesAsGivenWithStableCodes) {
  // A skipped file has an output here too, the name of the existing file that caused the skip. A
  // failure has only its code.
  struct Expected {
    std::string output;  // empty for a failure
    bool skipped;
    std::vector<std::string> warningCodes;
    std::string errorCode;
  };
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Environment env;
    std::map<std::string, Expected> files;  // by source
    const char* closing;
  } cases[] = {
      {"beside their sources",
       {"--json", "in"},
       {},
       {{"in/bad.wav", {"", false, {}, "missingData"}},
        {"in/sub/take.wav", {"in/sub/take.aif", false, {"loopsDropped"}, ""}},
        {"in/take.wav", {"in/take.aif", false, {}, ""}}},
       "Done \xE2\x80\x93 3 files processed, 1 failed.\n"},
      {"below an output folder, one skipped",
       {"--json", "--skip-existing", "--output-dir=out", "in"},
       {},
       {{"in/bad.wav", {"", false, {}, "missingData"}},
        {"in/sub/take.wav", {"out/sub/take.aif", false, {"loopsDropped"}, ""}},
        {"in/take.wav", {"out/take.aif", true, {}, ""}}},
       "Done \xE2\x80\x93 3 files processed, 1 failed.\n"},
      {"in German",
       {"--json", "in"},
       {{"LANGUAGE", "de"}},
       {{"in/bad.wav", {"", false, {}, "missingData"}},
        {"in/sub/take.wav", {"in/sub/take.aif", false, {"loopsDropped"}, ""}},
        {"in/take.wav", {"in/take.aif", false, {}, ""}}},
       "Fertig \xE2\x80\x93 3 Dateien verarbeitet, 1 fehlgeschlagen.\n"},
  };
  // Windows joins a folder and a name with a backslash.
  const auto slashed = [](std::string path) {
    // The replacement turns in\sub\take.wav into in/sub/take.wav, so one table of expected names
    // serves both systems.
    if (kUnderWine) std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Windows build's catalogs are not beside it under Wine.
    if (kUnderWine && !c.env.empty()) continue;
    TempDir tree;
    test::writeFile(tree / "in/take.wav", wav);
    test::writeFile(tree / "in/sub/take.wav", threeLoopWav());
    // A format without audio data, which gives the error code missingData expected in each case.
    test::writeFile(tree / "in/bad.wav", ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).build());
    // Occupies the output name in the case with --output-dir, where take.wav is then skipped. In
    // the other cases it lies outside the folder given and must not be touched.
    test::writeFile(tree / "out/take.aif", std::string("old"));
    const Outcome run = convert(c.arguments, tree.path(), c.env);
    EXPECT_EQ(run.exitCode, 1);
    const auto all = nlohmann::json::parse(run.out);
    ASSERT_EQ(all.size(), c.files.size()) << run.out;
    // Collects what standard error must hold before the closing line. Failures are repeated there
    // in JSON mode as well, in the same language as the text in the JSON.
    std::string failedLines;
    for (const auto& entry : all) {
      const std::string source = slashed(entry.at("source"));
      SCOPED_TRACE(source);
      // Checked before the lookup, because at() would throw for an unknown source and hide which
      // name the program gave.
      ASSERT_EQ(c.files.count(source), 1U) << run.out;
      const Expected& e = c.files.at(source);
      EXPECT_EQ(entry.at("skipped"), e.skipped);
      if (e.errorCode.empty()) {
        EXPECT_EQ(slashed(entry.at("output")), e.output);
        EXPECT_FALSE(entry.contains("error"));
      } else {
        EXPECT_EQ(entry.at("errorCode"), e.errorCode);
        // The sentence follows the language of the run while errorCode stays the same, so a script
        // has to look at the code.
        EXPECT_EQ(entry.at("error"), std::string(c.env.empty() ? "The data chunk is missing." : "Der data-Chunk fehlt."));
        EXPECT_FALSE(entry.contains("output"));
        failedLines += kCross + "bad.wav: " + entry.at("error").get<std::string>() + "\n";
      }
      if (e.skipped || !e.errorCode.empty()) {
        EXPECT_FALSE(entry.contains("summary"));
        continue;
      }
      // Only the number is compared, since the words that follow it are translated.
      EXPECT_EQ(entry.at("summary").get<std::string>().rfind("16", 0), 0U) << entry.at("summary");
      EXPECT_EQ(entry.at("warningCodes"), e.warningCodes);
      EXPECT_EQ(entry.at("warnings").size(), e.warningCodes.size());
      if (e.warningCodes.empty()) {
        expectSameAudio(tree / source, tree / e.output);
      } else {
        // expectSameAudio() demands the same number of loops, which cannot hold for the file that
        // lost one. Its length is compared instead.
        EXPECT_EQ(readWithSndfile(tree / e.output).frames, readWithSndfile(tree / source).frames);
      }
    }
    EXPECT_EQ(run.err, failedLines + c.closing);
    EXPECT_EQ(text(tree / "out/take.aif"), "old");
  }
}

// The notice goes to standard error whatever the mode; standard output holds
// an empty array where it holds JSON.
TEST_F(KorvaltConvert, NoFilesNoticeGoesToStandardErrorInEveryMode) {
  test::writeFile(dir / "notes.txt", std::string("notes"));
  const struct {
    std::vector<std::string> options;
    const char* out;
  } cases[] = {
      {{}, ""},
      {{"--json"}, "[]\n"},
      {{"--info"}, ""},
      {{"--info", "--json"}, "[]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> arguments = c.options;
    // The file exists and can be read but is no audio, so the status is 2 for an empty batch and
    // not 1 for a path that cannot be used.
    arguments.push_back("notes.txt");
    const Outcome run = convert(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, kNotice);
  }
}

TEST_F(KorvaltConvert, CommandLineErrorsHelpAndVersion) {
  test::writeFile(dir / "a.wav", wav);
  const std::string file = (dir / "a.wav").string();
  // The five cases are no arguments at all, an option without a path, an unknown option before a
  // path and one after it, and a value for an option that takes none.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--subfolder"}, {"--bogus", file}, {file, "-x"}, {"--overwrite=yes", file}}) {
    const Outcome run = convert(arguments);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  // Three of the wrong command lines name a.wav, and none of them may have converted it: the
  // options are checked in full before any work begins.
  EXPECT_FALSE(fs::exists(dir / "a.aif"));

  const Outcome help = convert({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: korvalt-convert [--subfolder] [--overwrite] PATH...\n", 0), 0U) << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = convert({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("korvalt-convert ") + KORVALT_VERSION +
                             "\nCopyright (C) The Korvalt developers\nLicense: MIT\nHomepage: " + KORVALT_HOMEPAGE + "\n");

  // After "--" a name that looks like an option is a path.
  test::writeFile(dir / "--odd.wav", wav);
  // The path is given relative to the program's folder, because an absolute one would begin with
  // "/" and would not look like an option.
  const Outcome odd = convert({"--", "--odd.wav"}, dir.path());
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  expectSameAudio(dir / "--odd.wav", dir / "--odd.aif");
}

// Runs the program with standard error on a terminal; returns what it showed there.
std::string onTerminal(const std::vector<std::string>& arguments, Outcome& run, const Environment& env = {}) {
  int master = -1;
  int slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Capture capture;
  // The child gets the terminal's slave side as its standard error. The parent closes its own copy
  // right after, since the loop below would otherwise never see the end: the terminal stays open
  // as long as anyone holds that side.
  const pid_t child = start(arguments, capture, {}, slave, -1, env);
  ::close(slave);
  // The output is read to its end before finish() waits. A terminal buffers only a little, so a
  // program that writes much would block while the test waited for it to exit. What arrives has
  // "\r\n" for each line feed, the terminal's usual translation. The result's err says nothing
  // here.
  std::string shown;
  char buffer[4096];
  // The pty reports EIO once the program has closed its side.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  run = finish(child, capture);
  return shown;
}

TEST_F(KorvaltConvert, ProgressBarOnlyOnATerminal) {
  test::writeFile(dir / "a.wav", wav);
  Outcome run;
  const std::string shown = onTerminal({(dir / "a.wav").string()}, run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(shown.find("] 100%  a.wav"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Done \xE2\x80\x93 1 file processed."), std::string::npos) << shown;
  ASSERT_EQ(lines(run.out).size(), 1U);
  expectSuccessLine(lines(run.out)[0], "a.wav", "a.aif", "16-bit");

  // The same source again, this time with -q: the terminal must stay empty, while the report line
  // still goes to standard output. The first run left a.aif behind, so this output is "a (1).aif".
  Outcome quiet;
  EXPECT_EQ(onTerminal({"-q", (dir / "a.wav").string()}, quiet), "");
  EXPECT_EQ(quiet.exitCode, 0);
  ASSERT_EQ(lines(quiet.out).size(), 1U);
  expectSuccessLine(lines(quiet.out)[0], "a.wav", "a (1).aif", "16-bit");
}

// A terminal that takes no cursor control gets no bar, only the closing line.
TEST_F(KorvaltConvert, DumbTerminalGetsNoCursorControl) {
  if (kUnderWine) GTEST_SKIP() << "Wine's console adds cursor controls of its own";
  test::writeFile(dir / "a.wav", wav);
  Outcome run;
  const std::string shown = onTerminal({(dir / "a.wav").string()}, run, {{"TERM", "dumb"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  // Both searches give the same position only if the first carriage return is part of a line end.
  // A bare one before it, as used to redraw a bar, would be found earlier.
  EXPECT_EQ(shown.find('\r'), shown.find("\r\n")) << "only the terminal's own line ends: " << shown;
  EXPECT_NE(shown.find("Done \xE2\x80\x93 1 file processed."), std::string::npos) << shown;
}

// A small file after a big one starts near the end of the bar, not halfway.
TEST_F(KorvaltConvert, ProgressBarCountsBytes) {
  // The big file has 1000000 bytes of audio and the small one 80. When the small one starts, more
  // than 99.9 percent is done, which is shown rounded down as 99% with 29 of the 30 places filled.
  // Counting files instead of bytes would show 50%. One job keeps the two in order.
  test::writeFile(dir / "big.wav", loopedWav(250000));
  test::writeFile(dir / "small.wav", loopedWav(20));
  Outcome run;
  const std::string shown = onTerminal({"-j", "1", (dir / "big.wav").string(), (dir / "small.wav").string()}, run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(shown.find("[" + std::string(29, '#') + ".]  99%  small.wav"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" 50%  small.wav"), std::string::npos) << shown;
  EXPECT_EQ(lines(run.out).size(), 2U);
}

// Starts a conversion of one big file and signals it once it is writing;
// nothing when every try finished before it.
std::optional<Outcome> interrupted(const std::vector<std::string>& options, const std::vector<int>& signals) {
  // From 32 MiB of audio up to 256 MiB, so that a fast machine still gets a conversion long enough
  // to be met by the signal.
  for (std::uint32_t frames = 8U << 20; frames <= 64U << 20; frames *= 2) {
    TempDir tree;
    const fs::path source = tree / "big.wav";
    test::writeFile(source, ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", Bytes(frames * 4U, 3)).build());
    std::vector<std::string> arguments = options;
    // --subfolder is added to every run because the loop below takes the appearance of the AIFF
    // folder as the sign that the conversion has begun.
    arguments.insert(arguments.end(), {"--subfolder", source.string()});
    Capture capture;
    const pid_t child = start(arguments, capture);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(tree / "AIFF") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Several signals go out without a pause, so the second can arrive while the first is still
    // being handled. If the child has already ended, its id stays reserved until finish() collects
    // it, so no other process can be hit.
    for (const int number : signals) ::kill(child, number);
    Outcome run = finish(child, capture);
    // Any other status is handed to the caller, also a wrong one, so that it is reported there and
    // not hidden by another try.
    if (run.exitCode != 0) return run;
  }
  return std::nullopt;
}

// The closing line says how far the run came; the JSON array stays whole; a
// second signal ends the run with the same status as one.
TEST_F(KorvaltConvert, InterruptSaysHowFarItCameWithOneStatus) {
  if (kUnderWine) GTEST_SKIP() << "Windows has neither signal";
  const struct {
    std::vector<std::string> options;
    std::vector<int> signals;
    const char* out;
    const char* err;  // empty where a second signal may cut the closing line short
  } cases[] = {
      {{}, {SIGINT}, "", "Stopped \xE2\x80\x93 0 files processed.\n"},
      {{"--json"}, {SIGINT}, "[]\n", "Stopped \xE2\x80\x93 0 files processed.\n"},
      {{"-q"}, {SIGINT}, "", ""},
      {{"-q"}, {SIGTERM, SIGTERM}, "", ""},
      {{"-q"}, {SIGINT, SIGHUP}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + ::testing::PrintToString(c.signals));
    const auto run = interrupted(c.options, c.signals);
    ASSERT_TRUE(run.has_value()) << "every conversion finished before the signal reached it";
    // The status is 130 for SIGTERM and SIGHUP as well, not 128 plus the number of the signal, and
    // a second signal does not change it.
    EXPECT_EQ(run->exitCode, 130) << run->err;
    if (c.signals.size() == 1) {
      EXPECT_EQ(run->out, c.out);
      EXPECT_EQ(run->err, c.err);
    }
  }
}

TEST_F(KorvaltConvert, InterruptStopsAtOnceAndLeavesNoPartialFile) {
 // Each signal gets its own round of tries, starting again at the smallest size.
 for (const int number : {SIGTERM, SIGHUP}) {
  SCOPED_TRACE(number);
  bool interrupted = false;
  // Large enough that the conversion is still writing when the signal comes;
  // retried with more data if it was not.
  for (std::uint32_t frames = 8U << 20; frames <= 64U << 20; frames *= 2) {
    TempDir tree;
    const fs::path source = tree / "big.wav";
    test::writeFile(source, ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", Bytes(frames * 4U, 3)).build());
    Capture capture;
    // The source is given twice, so there is still a file to convert when the first is being
    // written. A program that only finished its current file and then went on would print a line
    // and be noticed.
    const pid_t child = start({"--subfolder", source.string(), source.string()}, capture);
    // Wait until the output folder appears (the output file itself has no
    // name until it is complete), then interrupt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Wine cannot take back a file's removal on close, so there the output
    // is marked for removal a moment after it is created: the signal waits
    // for the first bytes, written after the mark.
    const auto started = [&] {
      if (!kUnderWine) return fs::exists(tree / "AIFF");
      std::error_code ec;
      // The error code form does not throw while the folder does not exist yet; the loop then has
      // nothing to visit, and the caller asks again.
      for (const auto& entry : fs::directory_iterator(tree / "AIFF", ec)) {
        if (entry.file_size(ec) > 0) return true;
      }
      return false;
    };
    while (!started()) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, number);
    const Outcome run = finish(child, capture);
    // A report line means that the first file was complete before the signal came, so this try
    // says nothing about a partial output, and a larger file is used.
    if (run.exitCode == 0 || !run.out.empty()) continue;  // finished before the signal
    // Windows has neither signal: under Wine the program ends as if killed,
    // and the system removes its unfinished output all the same.
    EXPECT_EQ(run.exitCode, kUnderWine ? 128 + number : 130) << run.err;
    EXPECT_EQ(run.out, "");
    const auto filesLeft = [&] {
      std::vector<std::string> left;
      for (const auto& entry : fs::recursive_directory_iterator(tree.path())) {
        if (entry.is_regular_file()) left.push_back(entry.path().lexically_relative(tree.path()).string());
      }
      return left;
    };
    // Wine closes a killed program's files a moment after the program is gone.
    const auto removedBy = std::chrono::steady_clock::now() + std::chrono::seconds(kUnderWine ? 5 : 0);
    // On Linux the time allowed is zero, so the loop does not wait and anything left over fails
    // the check at once. The list is read from disk again on each turn.
    while (filesLeft().size() > 1 && std::chrono::steady_clock::now() < removedBy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only the source may be left. The AIFF folder itself may stay, as the list holds regular
    // files only.
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"big.wav"});
    interrupted = true;
    break;
  }
  // Records the failure without leaving the test, so the other signal is still tried.
  if (!interrupted) ADD_FAILURE() << "every conversion finished before the signal reached it";
 }
}

}  // namespace
}  // namespace korvalt
