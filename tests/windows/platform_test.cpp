// The Windows units of the platform layer, run under Wine: error texts,
// UTF-8 names at the system calls, file identity on a file system that
// ignores letter case, and the output file's publishing.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/file_identity.h"
#include "engine/output_file.h"
#include "engine/output_location.h"
#include "platform/path_text.h"
#include "platform/system.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own below the system's temporary folder.
class TempFolder {
 public:
  // The destructor deletes the folder with all it holds, so a file opened in a test has to be
  // declared after its TempFolder: it is then destroyed, and its handle closed, before the
  // removal.
  TempFolder() {
    std::random_device random;
    // Two random numbers in the name make a clash between runs unlikely; create_directories would
    // accept an existing folder without an error.
    path_ = fs::temp_directory_path() / ("korvalt-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal instead of throwing, as an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that can't be opened reads as empty. Binary mode keeps Windows from turning CR LF into
// LF.
std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The order of directory_iterator is unspecified, so callers sort the names or only count them.
// Hidden files are listed too, which is how leftovers show up.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(pathText(entry.path().filename()));
  return names;
}

// The span does not own its bytes: with a literal as argument, the temporary string is gone at the
// end of the calling statement.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WindowsErrors, ReadAsTheCLibraryTellsThem) {
  const struct {
    DWORD code;
    int number;
  } cases[] = {
      {ERROR_DISK_FULL, ENOSPC},         {ERROR_HANDLE_DISK_FULL, ENOSPC},   {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},    {ERROR_ACCESS_DENIED, EACCES},      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_ALREADY_EXISTS, EEXIST},    {ERROR_FILE_EXISTS, EEXIST},        {ERROR_FILE_TOO_LARGE, EFBIG},
      {ERROR_CRC, EIO},                  {ERROR_DIRECTORY, ENOTDIR},         {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_BROKEN_PIPE, EPIPE},        {ERROR_NO_DATA, EPIPE},             {ERROR_PIPE_NOT_CONNECTED, EPIPE},
  };
  for (const auto& c : cases) {
    const std::error_code windows(static_cast<int>(c.code), std::system_category());
    // Two error_codes are equal only if value and category both match, so the result has to be in
    // the generic category as well.
    EXPECT_EQ(platform::portableError(windows), std::error_code(c.number, std::generic_category())) << c.code;
    EXPECT_EQ(platform::errorText(windows), std::strerror(c.number)) << c.code;
  }
  // The loop follows whatever strerror says; this literal pins the actual words.
  EXPECT_EQ(platform::errorText(std::error_code(ERROR_DISK_FULL, std::system_category())), "No space left on device");
  // C library errors and codes without a C counterpart stay as they are.
  EXPECT_EQ(platform::errorText(std::error_code(ENOSPC, std::generic_category())), "No space left on device");
  const std::error_code unknown(ERROR_INVALID_FUNCTION, std::system_category());
  EXPECT_EQ(platform::portableError(unknown), unknown);
}

// The clef is U+1D11E, above U+FFFF, so UTF-16 needs the two units D834 DD1E for it; a conversion
// that takes one unit for one character would break it.
const char* const kNames[] = {"Grüße.wav", "Łódź.wav", "ドラム.wav", "𝄞 clef.aif"};

TEST(WindowsPaths, Utf8NamesReachTheFileSystemWhole) {
  TempFolder folder;
  for (const char* name : kNames) {
    const fs::path path = folder.path() / textPath(name);
    EXPECT_EQ(pathText(path.filename()), name);
    OutputFile output(path, bytesOf("RIFF"));
    EXPECT_EQ(output.commit(), path);
    EXPECT_EQ(contents(path), "RIFF") << name;
  }
  // The listing has to hold these four names and nothing more, so a mangled name or a leftover
  // working file fails here even if the reads above succeeded.
  auto names = namesIn(folder.path());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected(std::begin(kNames), std::end(kNames));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(WindowsIdentity, EverySpellingOfOneFileIsThatFile) {
  TempFolder folder;
  writeFile(folder.path() / "T.AIF", "RIFF");
  writeFile(folder.path() / "U.AIF", "RIFF");
  const auto identity = fileIdentity(folder.path() / "T.AIF");
  // Stops the test here, because two absent identities could compare equal below and pass for a
  // match.
  ASSERT_TRUE(identity);
  EXPECT_EQ(fileIdentity(folder.path() / "t.aif"), identity);
  EXPECT_EQ(fileIdentity(folder.path() / "." / "T.aif"), identity);
  // U.AIF has the same bytes as T.AIF, so an identity drawn from the contents would fail here.
  EXPECT_NE(fileIdentity(folder.path() / "U.AIF"), identity);
  EXPECT_FALSE(fileIdentity(folder.path() / "missing.aif"));
}

// T.AIF holds WAV data: its output T.aif names the source itself on a file
// system that ignores case, with overwrite or without.
TEST(WindowsIdentity, SourceIsNeverItsOwnOutput) {
  for (const bool overwrite : {false, true}) {
    TempFolder folder;
    writeFile(folder.path() / "T.AIF", "RIFF");
    OutputChoices choices;
    choices.overwrite = overwrite;
    const fs::path output = outputLocation(folder.path() / "T.AIF", SoundFormat::aiff, choices);
    EXPECT_EQ(pathText(output.filename()), "T (1).aif") << overwrite;
  }
}

TEST(WindowsOutputFile, PublishesReplacingOnlyWhenAsked) {
  const struct {
    const char* row;
    bool replace;
    const char* published;
    const char* oldContents;
  } cases[] = {
      {"overwrite replaces", true, "out.aif", "new"},
      {"a taken name is kept", false, "out (1).aif", "old"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path path = folder.path() / "out.aif";
    writeFile(path, "old");
    // The callback supplies the name to use when out.aif is taken and may not be replaced.
    OutputFile output(OutputTarget(path, c.replace, [&] { return folder.path() / "out (1).aif"; }), bytesOf("new"));
    EXPECT_EQ(pathText(output.commit().filename()), c.published) << c.row;
    EXPECT_EQ(contents(path), c.oldContents) << c.row;
    EXPECT_EQ(contents(folder.path() / c.published), "new") << c.row;
    // One file after a replacement, two when the old one is kept; a working file left over would
    // raise either count.
    EXPECT_EQ(namesIn(folder.path()).size(), c.replace ? 1u : 2u) << c.row;
  }
}

TEST(WindowsOutputFile, UnfinishedFileLeavesNothingBehind) {
  TempFolder folder;
  const fs::path path = folder.path() / "out.aif";
  {
    // No commit follows, so the end of this scope has to remove the file through the destructor.
    OutputFile output(path, bytesOf("FORM"));
    output.append(bytesOf("more"));
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);  // the hidden file
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(WindowsOutputFile, ReservedRoomIsWrittenInPlace) {
  TempFolder folder;
  const fs::path path = folder.path() / "out.aif";
  OutputFile output(path, bytesOf("head"));
  // The head fills bytes 0 to 3 and the reserved room bytes 4 to 7, so the tail must land at 8.
  // The body is written last, yet has to go back to the room and leave the tail alone.
  const std::uint64_t room = output.reserve(4);
  output.append(bytesOf("tail"));
  output.writeAt(room, bytesOf("body"));
  output.commit();
  EXPECT_EQ(contents(path), "headbodytail");
}

}  // namespace
}  // namespace korvalt
