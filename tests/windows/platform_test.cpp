// The Windows units of the platform layer, run under Wine: error texts,
// UTF-8 names at the system calls, file identity on a file system that
// ignores letter case, the output file's publishing, and paths past 260
// characters, names the shell hides or forbids.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "batch/audio_files.h"
#include "batch/report_line.h"
#include "engine/file_identity.h"
#include "engine/output_file.h"
#include "engine/output_location.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "platform/windows/locale_numbers.h"
#include "tests/support/chunk_builder.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own below the system's temporary folder.
class TempFolder {
 public:
  // Two random numbers make the name practically unique, so test runs side by side do not share a
  // folder.
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("korvalt-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // With an error code remove_all reports failure instead of throwing, which must not happen in
    // a destructor. A file that cannot be deleted just leaves the folder behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode matters on Windows, where text mode turns "\r\n" into "\n". A file that cannot be
// opened reads as an empty string, so comparing it with expected bytes fails.
std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The order is whatever the system returns, so callers sort the names or count them. Hidden files
// are listed too, which the tests for leftovers of OutputFile rely on.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(pathText(entry.path().filename()));
  return names;
}

// The span does not own the bytes. For bytesOf("RIFF") the temporary string lives until the end of
// the calling statement, so a span must not be kept longer than that.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Several Windows codes share one C error: a sharing violation, a lock violation and a
// write-protected medium all read as EACCES, "Permission denied". Reports thereby use the wording
// of the C library.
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
      {ERROR_LOCK_VIOLATION, EACCES},    {ERROR_WRITE_PROTECT, EACCES},
  };
  for (const auto& c : cases) {
    // On Windows the system category carries the system's own error codes, the kind GetLastError
    // returns.
    const std::error_code windows(static_cast<int>(c.code), std::system_category());
    // Error codes are equal only if number and category match, so the result must have moved to
    // the generic category as well.
    EXPECT_EQ(platform::portableError(windows), std::error_code(c.number, std::generic_category())) << c.code;
    EXPECT_EQ(platform::errorText(windows), std::strerror(c.number)) << c.code;
  }
  EXPECT_EQ(platform::errorText(std::error_code(ERROR_DISK_FULL, std::system_category())), "No space left on device");
  // C library errors and codes without a C counterpart stay as they are.
  EXPECT_EQ(platform::errorText(std::error_code(ENOSPC, std::generic_category())), "No space left on device");
  // A code with no C counterpart must keep its category too, or its number would be read as an
  // unrelated C error.
  const std::error_code unknown(ERROR_INVALID_FUNCTION, std::system_category());
  EXPECT_EQ(platform::portableError(unknown), unknown);
}

// The names need two-, three- and four-byte UTF-8 sequences; the clef lies past U+FFFF and takes a
// surrogate pair in Windows' UTF-16.
const char* const kNames[] = {"Grüße.wav", "Łódź.wav", "ドラム.wav", "𝄞 clef.aif"};

TEST(WindowsPaths, Utf8NamesReachTheFileSystemWhole) {
  TempFolder folder;
  for (const char* name : kNames) {
    const fs::path path = folder.path() / textPath(name);
    EXPECT_EQ(pathText(path.filename()), name);
    // Written through OutputFile and read back through contents, so the name must survive
    // creation, publishing and opening.
    OutputFile output(path, bytesOf("RIFF"));
    EXPECT_EQ(output.commit(), path);
    EXPECT_EQ(contents(path), "RIFF") << name;
  }
  // Comparing the whole listing also catches a file created under a garbled name beside the right
  // one. Both lists are sorted, as a folder has no fixed order.
  auto names = namesIn(folder.path());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected(std::begin(kNames), std::end(kNames));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(WindowsIdentity, EverySpellingOfOneFileIsThatFile) {
  TempFolder folder;
  writeFile(folder.path() / "T.AIF", "RIFF");
  // Same contents as T.AIF, so an identity taken from the bytes would wrongly make the two files
  // equal.
  writeFile(folder.path() / "U.AIF", "RIFF");
  const auto identity = fileIdentity(folder.path() / "T.AIF");
  // Without this, the comparisons below could pass by comparing one empty identity with another.
  ASSERT_TRUE(identity);
  EXPECT_EQ(fileIdentity(folder.path() / "t.aif"), identity);
  EXPECT_EQ(fileIdentity(folder.path() / "." / "T.aif"), identity);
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
    // A numbered name is expected even with overwrite on, as replacing "T.aif" would destroy the
    // recording being converted.
    const fs::path output = outputLocation(folder.path() / "T.AIF", SoundFormat::aiff, choices);
    EXPECT_EQ(pathText(output.filename()), "T (1).aif") << overwrite;
  }
}

TEST(WindowsOutputFile, PublishesReplacingOnlyWhenAsked) {
  const struct {
    const char* row;
    bool replace;
    const char* published;
    // What out.aif holds after the commit: "new" if it was replaced, "old" if it was kept.
    const char* oldContents;
  } cases[] = {
      {"overwrite replaces", true, "out.aif", "new"},
      {"a taken name is kept", false, "out (1).aif", "old"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path path = folder.path() / "out.aif";
    writeFile(path, "old");
    // The callback supplies the name to use when out.aif is taken and may not be replaced. It
    // refers to folder, which therefore has to outlive the output.
    OutputFile output(OutputTarget(path, c.replace, [&] { return folder.path() / "out (1).aif"; }), bytesOf("new"));
    EXPECT_EQ(pathText(output.commit().filename()), c.published) << c.row;
    EXPECT_EQ(contents(path), c.oldContents) << c.row;
    EXPECT_EQ(contents(folder.path() / c.published), "new") << c.row;
    // One file after replacing, two when the old one is kept; any more would be a working file
    // left behind.
    EXPECT_EQ(namesIn(folder.path()).size(), c.replace ? 1u : 2u) << c.row;
  }
}

TEST(WindowsOutputFile, UnfinishedFileLeavesNothingBehind) {
  TempFolder folder;
  const fs::path path = folder.path() / "out.aif";
  {
    // The inner block ends without commit, so the destructor has to remove what was written.
    OutputFile output(path, bytesOf("FORM"));
    output.append(bytesOf("more"));
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);  // the hidden file
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

// "head" takes bytes 0 to 3, the reserved room 4 to 7 and "tail" 8 to 11. Filling the room
// afterwards must neither move the tail nor overwrite it, which gives "headbodytail".
TEST(WindowsOutputFile, ReservedRoomIsWrittenInPlace) {
  TempFolder folder;
  const fs::path path = folder.path() / "out.aif";
  OutputFile output(path, bytesOf("head"));
  const std::uint64_t room = output.reserve(4);
  output.append(bytesOf("tail"));
  output.writeAt(room, bytesOf("body"));
  output.commit();
  EXPECT_EQ(contents(path), "headbodytail");
}

}  // namespace
}  // namespace korvalt

namespace korvalt {
namespace {

// Made through the \\?\ form, which takes any length and names ending in a
// dot or a space, as tools of other systems make them.
void makeFolder(const fs::path& path) { ASSERT_TRUE(::CreateDirectoryW(platform::systemPath(path).c_str(), nullptr)); }

// CREATE_NEW fails if the file exists, so a test cannot reuse an earlier file by mistake. A failed
// ASSERT in this helper leaves the helper, not the test that called it.
void makeFile(const fs::path& path, const test::Bytes& bytes) {
  HANDLE handle = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << pathText(path);
  DWORD written = 0;
  ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(handle);
  // Checked after closing, so a short write does not leave the handle open and the file locked.
  ASSERT_EQ(written, bytes.size());
}

// Asks through systemPath, so long paths and names ending in a dot or a space are found under
// exactly that name.
bool present(const fs::path& path) {
  return ::GetFileAttributesW(platform::systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows does not tidy a path that begins with \\?\, so systemPath must do it first:
// "C:/Samples/./Old/../Pads" needs its slashes turned and its dot parts resolved. "Pads." and
// "Keys " keep their endings, shares take the UNC form, and a prefix already there is not doubled.
// absolutePath gives the same place without the prefix.
TEST(WindowsPaths, EveryFormReachesTheSystemWhole) {
  const struct {
    const char* given;
    const char* system;    // systemPath
    const char* absolute;  // absolutePath
  } cases[] = {
      {R"(C:\Samples\Pads)", R"(\\?\C:\Samples\Pads)", R"(C:\Samples\Pads)"},
      {R"(C:/Samples/./Old/../Pads)", R"(\\?\C:\Samples\Pads)", R"(C:\Samples\Pads)"},
      {R"(C:\Samples\Pads.\Keys \x.wav)", R"(\\?\C:\Samples\Pads.\Keys \x.wav)", R"(C:\Samples\Pads.\Keys \x.wav)"},
      {R"(\\server\share\Pads)", R"(\\?\UNC\server\share\Pads)", R"(\\server\share\Pads)"},
      {R"(\\?\D:\sl\Pads)", R"(\\?\D:\sl\Pads)", R"(D:\sl\Pads)"},
      {R"(\\?\UNC\server\share\Pads)", R"(\\?\UNC\server\share\Pads)", R"(\\server\share\Pads)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathText(platform::systemPath(textPath(c.given))), c.system) << c.given;
    std::error_code ec;
    EXPECT_EQ(pathText(platform::absolutePath(textPath(c.given), ec)), c.absolute) << c.given;
    EXPECT_FALSE(ec) << c.given;
  }
  // Relative paths lie below the current folder, or on its drive.
  const fs::path current = fs::current_path();
  EXPECT_EQ(platform::systemPath("take.wav").native(), L"\\\\?\\" + (current / "take.wav").native());
  std::error_code ec;
  // A path with a leading backslash but no drive takes the drive of the current folder: from
  // C:\work it becomes C:\Samples\x.wav.
  EXPECT_EQ(platform::absolutePath("\\Samples\\x.wav", ec), current.root_name() / "\\Samples\\x.wav");
}

// The part before the first dot decides, in any letter case and without blanks at its end: "prn
// .wav" and "LPT9.x.aiff" are reserved, and so is a port numbered with a superscript digit.
TEST(WindowsPaths, ReservedNames) {
  for (const char* name : {"CON.wav", "nul.aif", "COM1.wav", "prn .wav", "Aux", "LPT9.x.aiff", "com\u00B9.wav"}) {
    EXPECT_TRUE(platform::reservedName(textPath(name))) << name;
  }
  // Close to the reserved names but free: a longer word, a port number of 0 or 10, and ".nul.wav",
  // whose part before the first dot is empty.
  for (const char* name : {"console.wav", "COM0.wav", "COM10.wav", "xCON.wav", "CON_.wav", ".nul.wav", "take.wav"}) {
    EXPECT_FALSE(platform::reservedName(textPath(name))) << name;
  }
}

// A tree past 260 characters, folders ending in a dot or a space, folders
// the system hides, reserved names: each file found is converted or fails
// with its reason, none is left out without a word.
TEST(WindowsFolders, EveryFileTheShellHidesOrForbidsIsConvertedOrNamed) {
  TempFolder folder;
  const fs::path root = folder.path() / "lib";
  const test::Bytes wav =
      test::ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", test::Bytes(200, 7)).build();
  fs::path deep = root;
  makeFolder(root);
  // deep grows by one level per turn, and the folder is made inside the one before, as
  // CreateDirectoryW makes a single level. A name has 34 characters and its separator one more, so
  // nine levels add 315 to the root.
  for (int i = 0; i < 9; ++i) makeFolder(deep /= "a folder with a rather long name " + std::to_string(i));
  // Stops the test if the tree is not long enough to show anything about long paths.
  ASSERT_GT(deep.native().size(), 300U);
  for (const char* name : {"Pads.", "Keys ", "$RECYCLE.BIN", "Hidden"}) makeFolder(root / name);
  ::SetFileAttributesW(platform::systemPath(root / "$RECYCLE.BIN").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  ::SetFileAttributesW(platform::systemPath(root / "Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  for (const fs::path& file : {deep / "deep.wav", root / "Pads." / "a.wav", root / "Keys " / "b.wav",
                               root / "$RECYCLE.BIN" / "r.wav", root / "Hidden" / "h.wav", root / "CON.wav"}) {
    makeFile(file, wav);
  }
  // The files in the two hidden folders are missing here on purpose: a search from the root is
  // expected to pass over those folders. CON.wav is expected, so that its failure can be reported.
  std::vector<fs::path> expected = {root / "CON.wav", root / "Keys " / "b.wav", root / "Pads." / "a.wav",
                                    deep / "deep.wav"};
  // Reads the attribute back, since without it the folders are ordinary ones and their files will
  // be found. Where they are inserted does not matter, as both lists are sorted before the
  // comparison.
  if ((::GetFileAttributesW(platform::systemPath(root / "Hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    std::cout << "[ SKIPPED  ] the hidden folders: this file system keeps no attributes\n";
    expected.insert(expected.begin() + 1, root / "Hidden" / "h.wav");
    expected.insert(expected.begin(), root / "$RECYCLE.BIN" / "r.wav");
  }
  // The long folder given itself.
  EXPECT_EQ(collectAudioFiles({deep}), std::vector<fs::path>{deep / "deep.wav"});
  auto found = collectAudioFiles({root});
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // The long folder must also be accepted as a location, not just be searchable.
  EXPECT_FALSE(locationError(deep));
  for (const auto& file : found) {
    const FileReport report = convertAndReportFile(file, {}, {}, {});
    const std::string name = pathText(file.filename());
    // The reserved name is found but not converted: its report names the reason, and no CON.aif
    // may appear.
    if (name == "CON.wav") {
      EXPECT_EQ(report.line, "\xE2\x9C\x97 CON.wav: reserved name on Windows");
      EXPECT_FALSE(present(root / "CON.aif"));
      continue;
    }
    EXPECT_TRUE(report.converted) << report.line;
    // With default choices the output lies beside its source, so the long folder and those ending
    // in a dot or a space are written to as well.
    fs::path output = file;
    output.replace_extension(".aif");
    EXPECT_TRUE(present(output)) << report.line;
  }
}

// An output that --overwrite cannot replace fails with the system's reason
// and keeps the old file: one held open without sharing its removal, one
// with the read-only attribute.
TEST(WindowsOutputFile, UnreplaceableOutputFailsWithTheSystemsReason) {
  const test::Bytes wav =
      test::ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", test::Bytes(200, 7)).build();
  const struct {
    const char* row;
    // FILE_SHARE_DELETE is absent from the first row's value, and without it Windows refuses to
    // replace or delete the file while the handle is open.
    DWORD share;       // of a handle held on the output; none when ~0
    DWORD attributes;  // set on the output
  } cases[] = {
      {"held open without share-delete", FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL},
      {"read-only", ~DWORD{0}, FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path source = folder.path() / "t.wav";
    const fs::path output = folder.path() / "t.aif";
    makeFile(source, wav);
    // Recognisable old contents, so the last checks can tell an untouched output from a replaced
    // or emptied one.
    makeFile(output, test::Bytes{'o', 'l', 'd'});
    ::SetFileAttributesW(platform::systemPath(output).c_str(), c.attributes);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.share != ~DWORD{0}) {
      held = ::CreateFileW(platform::systemPath(output).c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.row;
    }
    OutputChoices choices;
    // Without overwrite the converter would take another name, and the blocked file would never be
    // touched.
    choices.overwrite = true;
    const FileReport report = convertAndReportFile(source, choices, {}, {});
    // Handle and attribute are released before the checks, because the row may end early with
    // continue and TempFolder could not delete a file that is still held or read-only.
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    ::SetFileAttributesW(platform::systemPath(output).c_str(), FILE_ATTRIBUTE_NORMAL);
    // Where the system does replace a read-only file there is no failure to test. The row with the
    // open handle has no such way out and must fail to convert.
    if (report.converted && c.attributes == FILE_ATTRIBUTE_READONLY) {
      std::cout << "[ SKIPPED  ] " << c.row << ": this system replaces a read-only file\n";
      continue;
    }
    // Both causes end in the same words, as access denied and sharing violation both map to
    // EACCES.
    EXPECT_EQ(report.line, "\xE2\x9C\x97 t.wav: Writing failed: " + pathText(output) + ": Permission denied") << c.row;
    EXPECT_EQ(contents(output), "old") << c.row;
    // Source and old output, with no working file left from the failed attempt.
    EXPECT_EQ(namesIn(folder.path()).size(), 2U) << c.row;
  }
}

}  // namespace
}  // namespace korvalt

namespace korvalt {
namespace {

// The program asks for long paths and UTF-8 as its narrow code page.
TEST(WindowsProgram, ManifestAsksForLongPathsAndUtf8) {
  // Loaded as data, so none of the program's code runs; the test just reads the manifest stored in
  // it.
  HMODULE program = ::LoadLibraryExW(fs::path(KORVALT_CONVERT_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  HRSRC resource = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr);
  const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, resource)));
  // The resource has a size but no terminating zero, hence the explicit length. The copy has to be
  // made before FreeLibrary, which takes away the memory bytes points to.
  const std::string manifest(bytes, ::SizeofResource(program, resource));
  ::FreeLibrary(program);
  // Searching from the end of the opening tag makes the check independent of a namespace given in
  // that tag.
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos) << manifest;
}

}  // namespace
}  // namespace korvalt

namespace korvalt {
namespace {

// Digit groups from the locale as Unicode: the French and Russian
// separators are spaces outside ASCII, UTF-8 here, not the code page's byte.
TEST(WindowsLocale, DigitGroupsAreUnicode) {
  // Either space is accepted for French and Russian, as the locale data of Windows systems differ
  // between the narrow and the ordinary no-break space.
  const struct {
    const wchar_t* locale;
    std::vector<std::string> separators;  // any of these
  } cases[] = {{L"fr-FR", {"\u202F", "\u00A0"}}, {L"ru-RU", {"\u00A0", "\u202F"}}, {L"de-DE", {"."}}, {L"en-US", {","}}};
  for (const auto& c : cases) {
    const platform::DigitGrouping grouping = platform::digitGroupingOf(c.locale);
    EXPECT_NE(std::find(c.separators.begin(), c.separators.end(), grouping.separator), c.separators.end())
        << pathText(fs::path(c.locale)) << ": " << grouping.separator;
    // The form C and C++ locales use: one character of value 3 stands for groups of three,
    // repeated to the left, so 1234567 is split as 1, 234 and 567.
    EXPECT_EQ(grouping.grouping, "\3") << pathText(fs::path(c.locale));
  }
  // A locale the system does not know gives no separator, not that of some other locale.
  EXPECT_EQ(platform::digitGroupingOf(L"xx-unknown").separator, "");
}

}  // namespace
}  // namespace korvalt
