/*
 * Checks which files a batch picks up from the locations handed in, by writing small trees to a
 * temporary folder and comparing what collectAudioFiles and collectBatchFiles return. Trees are
 * described as data, written by build and named through locationsIn; relativeSorted then makes the
 * results comparable, and tests in which the order matters leave that step out. The last test
 * needs folder permissions to take effect, so it goes through collectWithoutRoot, which moves the
 * walk to an unprivileged child process when the tests run as root.
 */
#include "batch/audio_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A tree below the temporary folder: names ending in "/" are folders, the
// others empty files; links are (link, target) with the target taken as is.
struct Tree {
  std::vector<std::string> entries;
  // Empty by default, so that a case without links can give its entries alone.
  std::vector<std::pair<std::string, std::string>> links = {};
};

void build(const TempDir& dir, const Tree& tree) {
  for (const auto& entry : tree.entries) {
    // Reads the last character, so an entry must not be empty.
    if (entry.back() == '/') {
      fs::create_directories(dir / entry);
    } else {
      test::writeFile(dir / entry, std::string("x"));
    }
  }
  // The target is not checked, which allows dangling links. A relative target counts from the
  // link's own folder: "../real/r.wav" at "in/to-file.wav" leads to "real/r.wav". The parent is
  // created first because a folder may hold nothing but links.
  for (const auto& [link, target] : tree.links) {
    fs::create_directories((dir / link).parent_path());
    fs::create_symlink(target, dir / link);
  }
}

std::vector<fs::path> locationsIn(const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<fs::path> locations;
  // An empty name gives the folder's path itself; joining it with "" would add a trailing
  // separator.
  for (const auto& name : names) locations.push_back(name.empty() ? dir.path() : dir / name);
  return locations;
}

// The found files relative to the temporary folder, sorted, so that tests do
// not depend on the order of one folder's entries.
std::vector<std::string> relativeSorted(const TempDir& dir, const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(test::relativeText(file, dir.path()));
  // Compares bytes, so capitals come before small letters: "LOOP.WAV" stands before "a.wave". The
  // expected lists have to be written in that order, and duplicates stay in them.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SupportedSets, MembersAsGiven) {
  // Vectors are compared, so the order of the members is fixed along with the members.
  EXPECT_EQ(supportedExtensions(), (std::vector<std::string>{"wav", "wave", "aif", "aiff", "aifc"}));
  EXPECT_EQ(extraExtensions(), (std::vector<std::string>{"rf64", "bw64"}));
  EXPECT_EQ(skippedFolderNames(), (std::vector<std::string>{"AIFF", "WAV"}));
}

TEST(CollectAudioFiles, SelectionRules) {
  const struct {
    const char* what;
    Tree tree;
    std::vector<std::string> locations;  // "" is the temporary folder itself
    // Lists a file once for each way it is reached. With the locations "", "kick.wav" and
    // "empty.aiff", inner.aif is found by the walk from the top and again in its own folder, hence
    // twice; a.wav named twice beside its parent folder comes three times.
    std::vector<std::string> expected;   // sorted
  } cases[] = {
      {"extensions, case-insensitive",
       {{"LOOP.WAV", "take.Aiff", "x.aifc", "a.wave", "b.aif", "notes.txt", "noext", "c.wav.txt", "d.mp3", "e.",
         "wav"}},
       {""},
       {"LOOP.WAV", "a.wave", "b.aif", "take.Aiff", "x.aifc"}},
      {"hidden entries and everything below them are left out",
       {{".hidden.wav", ".git/x.wav", ".git/sub/y.aif", "ok.wav"}},
       {""},
       {"ok.wav"}},
      {"hidden file and hidden folder handed in directly",
       {{".hidden.wav", ".cache/in.wav", ".cache/.deeper.wav"}},
       {".hidden.wav", ".cache"},
       {".cache/in.wav", ".hidden.wav"}},
      {"output subfolders skipped exactly by name",
       {{"AIFF/a.wav", "WAV/b.aif", "aiff/c.wav", "Wav/d.aif", "sub/AIFF/e.wav", "sub/f.wav", "AIFFS/g.wav"}},
       {""},
       {"AIFFS/g.wav", "Wav/d.aif", "aiff/c.wav", "sub/f.wav"}},
      {"a folder named AIFF handed in is searched",
       {{"AIFF/a.wav", "AIFF/WAV/b.wav", "AIFF/sub/c.aif"}},
       {"AIFF"},
       {"AIFF/a.wav", "AIFF/sub/c.aif"}},
      {"a folder with an audio extension is searched, never accepted",
       {{"kick.wav/inner.aif", "empty.aiff/"}},
       {"", "kick.wav", "empty.aiff"},
       {"kick.wav/inner.aif", "kick.wav/inner.aif"}},
      {"missing locations are skipped",
       {{"ok.wav"}},
       {"missing.wav", "missing/", "ok.wav", "gone"},
       {"ok.wav"}},
      {"duplicates stay, once per occurrence",
       {{"a.wav", "b.txt"}},
       {"a.wav", "a.wav", ""},
       {"a.wav", "a.wav", "a.wav"}},
      {"links inside a walk count as files by their own extension",
       {{"real/r.wav", "in/plain.aif"},
        {{"in/to-file.wav", "../real/r.wav"},
         {"in/to-file", "../real/r.wav"},
         {"in/to-folder", "../real"},
         {"in/to-folder.wav", "../real"},
         {"in/dangling.aif", "../nowhere.aif"}}},
       {"in"},
       {"in/dangling.aif", "in/plain.aif", "in/to-file.wav", "in/to-folder.wav"}},
      {"links handed in answer for their target",
       {{"real/r.wav"},
        {{"folder-link", "real"},
         {"alias.aiff", "real/r.wav"},
         {"alias", "real/r.wav"},
         {"dangling.wav", "nowhere.wav"}}},
       {"folder-link", "alias.aiff", "alias", "dangling.wav"},
       {"alias.aiff", "folder-link/r.wav"}},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since a case that searches the whole folder would also find
    // files left by the one before.
    TempDir dir;
#ifdef _WIN32
    if (!c.tree.links.empty() && !test::symlinksPossible(dir.path())) {
      std::cout << "[ SKIPPED  ] " << c.what << ": no symbolic link can be made here\n";
      continue;
    }
    // Recognises the case by its text, so the wording here has to change together with the wording
    // in the table.
    if (std::string_view(c.what) == "output subfolders skipped exactly by name") {
      std::cout << "[ SKIPPED  ] " << c.what << ": AIFF and aiff are one folder where names ignore case\n";
      continue;
    }
#endif
    build(dir, c.tree);
    EXPECT_EQ(relativeSorted(dir, collectAudioFiles(locationsIn(dir, c.locations))), c.expected) << c.what;
  }
}

// Where the file system ignores case, "aiff" is the folder the outputs go
// into when an output subfolder is asked for: left out like "AIFF", so that
// a second run does not convert the first one's outputs back. Where it does
// not, only the exact names are left out.
TEST(CollectAudioFiles, OutputSubfoldersAsTheFileSystemComparesNames) {
  TempDir dir;
  // "Wav" and "wAv" become one folder where case is ignored, which does no harm because neither is
  // expected there. "probe/x" has no audio extension and serves just the question below.
  build(dir, {{"aiff/a.wav", "Wav/b.aif", "wAv/sub/c.wav", "aiffs/d.wav", "sub/e.wav", "probe/x"}});
  std::error_code ec;
  // Asks for the folder in another case than it was created in; being found means that names
  // ignore case. The error code version reports a failure as false instead of throwing.
  const bool ignoresCase = fs::exists(dir / "PROBE", ec);
  const std::vector<std::string> expected =
      ignoresCase ? std::vector<std::string>{"aiffs/d.wav", "sub/e.wav"}
                  : std::vector<std::string>{"Wav/b.aif", "aiff/a.wav", "aiffs/d.wav", "sub/e.wav", "wAv/sub/c.wav"};
  EXPECT_EQ(relativeSorted(dir, collectAudioFiles({dir.path()})), expected)
      << (ignoresCase ? "names ignore case" : "exact names");
#ifdef _WIN32
  // Pins the probe on the two systems where the answer is known, so that a wrong probe cannot
  // quietly select the easier expectation. Elsewhere either answer is accepted.
  EXPECT_TRUE(ignoresCase);
#elif defined(__linux__)
  EXPECT_FALSE(ignoresCase);
#endif
}

// A named file by its first bytes when asked; inside folders only extensions
// count. Every file carries the folder location it was found in.
TEST(CollectBatchFiles, NamedFilesByContentAndRoots) {
  TempDir dir;
  build(dir, {{"tree/a.wav", "tree/sub/inner.raw", "named.wav", "text.raw", "empty.raw"}});
  // A container code, four size bytes and a form type.
  const auto signature = [](const std::string& code, const std::string& form) {
    // The length 4 is needed: built from the literal alone, the string would end at the first zero
    // byte. Code, size and form make twelve bytes, so "RIFF" with "WAV" comes to eleven, one too
    // few to be recognised.
    return code + std::string("\x24\0\0\0", 4) + form;
  };
  // Has a valid signature but lies inside a folder, so it must be left out even when named files
  // are judged by content.
  test::writeFile(dir / "tree/sub/riff.raw", signature("RIFF", "WAVE"));
  const struct {
    const char* name;
    std::string bytes;
    bool byContent;  // taken when named, by content
  } named[] = {
      {"take.raw", signature("RIFF", "WAVEfmt "), true},
      {"loop", signature("FORM", "AIFF"), true},
      {"loop.c", signature("FORM", "AIFC"), true},
      {"movie.avi", signature("RIFF", "AVI LIST"), false},
      {"short.raw", signature("RIFF", "WAV"), false},
      {"lower.raw", signature("riff", "WAVE"), false},
      {"form.raw", signature("FORM", "ILBM"), false},
  };
  std::vector<std::string> locations{"tree", "named.wav", "text.raw", "empty.raw"};
  for (const auto& n : named) {
    test::writeFile(dir / n.name, n.bytes);
    locations.emplace_back(n.name);
  }
#ifndef _WIN32
  // A pipe without a writer would block whoever opens it for reading. Naming it here checks that
  // both calls pass over it without hanging, and it appears in neither expected list.
  ASSERT_EQ(::mkfifo((dir / "pipe.raw").c_str(), 0600), 0);
  locations.emplace_back("pipe.raw");
#endif

  const auto byExtension = collectBatchFiles(locationsIn(dir, locations), NamedFiles::byExtension);
  const auto byContent = collectBatchFiles(locationsIn(dir, locations), NamedFiles::byContent);
  // Starts with the one named file that has a known extension. It holds just "x" and is taken in
  // both modes, so judging by content adds files and does not drop those accepted by name. Its
  // root is empty because it was not found in a folder.
  std::vector<CollectedFile> expected{{dir / "named.wav", {}}};
  // Guards the begin() + 1 and front() below, which need at least one element.
  ASSERT_GE(byExtension.size(), 1U);
  EXPECT_EQ(std::vector<CollectedFile>(byExtension.begin() + 1, byExtension.end()), expected);
  EXPECT_EQ(byExtension.front(), (CollectedFile{dir / "tree/a.wav", dir / "tree"}));
  for (const auto& n : named) {
    // Follows the order of the locations, so the expected list grows by take.raw, loop and loop.c
    // in that order.
    if (n.byContent) expected.push_back({dir / n.name, {}});
  }
  EXPECT_EQ(std::vector<CollectedFile>(byContent.begin() + 1, byContent.end()), expected);
  EXPECT_EQ(byContent.front(), byExtension.front());
  // The plain path version must agree with the choice by extension, without the roots.
  EXPECT_EQ(collectAudioFiles(locationsIn(dir, locations)), (std::vector<fs::path>{dir / "tree/a.wav", dir / "named.wav"}));
}

TEST(CollectBatchFiles, FlacFilesOnlyWhenAsked) {
  TempDir dir;
  // c.flac lies in a folder named FLAC and d.flac in one named WAV; neither is expected in any
  // case, even when FLAC files are collected.
  build(dir, {{"in/a.wav", "in/b.FLAC", "in/FLAC/c.flac", "in/WAV/d.flac"}});
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, which a plain literal turned into a string would be cut at.
  // The space after \x22 ends the escape; a hex digit there would be read as part of it.
  test::writeFile(dir / "named.raw", "fLaC\0\0\0\x22 and more"s);
  // Has the extension without the signature: taken when FLAC files are collected, but not when
  // they count merely by the content of a named file.
  test::writeFile(dir / "e.flac", std::string("not FLAC at all"));
  const struct {
    FlacFiles flac;
    std::vector<std::string> found;
  } cases[] = {
      {FlacFiles::leftOut, {"in/a.wav"}},
      {FlacFiles::whenNamed, {"in/a.wav", "named.raw"}},
      {FlacFiles::collected, {"e.flac", "in/a.wav", "in/b.FLAC", "named.raw"}},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> files;
    for (auto& file : collectBatchFiles(locationsIn(dir, {"in", "named.raw", "e.flac"}), NamedFiles::byContent, {},
                                        ExtraFormats::refused, c.flac)) {
      files.push_back(std::move(file.source));
    }
    EXPECT_EQ(relativeSorted(dir, files), c.found) << static_cast<int>(c.flac);
  }
}

TEST(CollectBatchFiles, RF64AndBW64NamesOnlyWhenReadingThem) {
  TempDir dir;
  // d.bw64 is written but not handed in below, so it must not turn up; b.rf64 is kept out by its
  // AIFF folder.
  build(dir, {{"in/a.wav", "in/long.RF64", "in/sub/take.bw64", "in/AIFF/b.rf64", "c.rf64", "d.bw64"}});
  const struct {
    ExtraFormats extra;
    std::vector<std::string> found;
  } cases[] = {
      {ExtraFormats::refused, {"in/a.wav"}},
      {ExtraFormats::read, {"c.rf64", "in/a.wav", "in/long.RF64", "in/sub/take.bw64"}},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> files;
    // By extension, as the window takes files; the empty stand-ins have no signature to be taken by.
    for (auto& file : collectBatchFiles(locationsIn(dir, {"in", "c.rf64"}), NamedFiles::byExtension, {}, c.extra)) {
      files.push_back(std::move(file.source));
    }
    EXPECT_EQ(relativeSorted(dir, files), c.found) << static_cast<int>(c.extra);
    // The shorter function has to pass the extra formats on and reach the same files.
    EXPECT_EQ(relativeSorted(dir, collectAudioFiles(locationsIn(dir, {"in", "c.rf64"}), FlacFiles::leftOut, c.extra)),
              c.found);
  }
}

TEST(CollectAudioFiles, LocationOrderAndDepthFirst) {
  TempDir dir;
  build(dir, {{"first.wav", "last.aif", "tree/a.wav", "tree/sub/x.wav", "tree/sub/deeper/y.wav", "tree/sub/z.aif",
               "tree/b.wav", "tree/other/o.wav"}});
  const auto found = collectAudioFiles(locationsIn(dir, {"first.wav", "tree", "last.aif"}));
  std::vector<std::string> names;
  for (const auto& file : found) names.push_back(test::relativeText(file, dir.path()));
  ASSERT_EQ(names.size(), 8U);
  EXPECT_EQ(names.front(), "first.wav");
  EXPECT_EQ(names.back(), "last.aif");
  // A subfolder's contents come as one run, whatever the order of its entries.
  const auto inFolder = [&](const std::string& prefix) {
    // Positions of the names that begin with the prefix; rfind from 0 can match at the start
    // alone.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].rfind(prefix, 0) == 0) at.push_back(i);
    }
    return at;
  };
  for (const std::string prefix : {"tree/", "tree/sub/", "tree/sub/deeper/", "tree/other/"}) {
    const auto at = inFolder(prefix);
    ASSERT_FALSE(at.empty()) << prefix;
    // Last minus first plus one equals the count just when nothing foreign lies between. The three
    // files below tree/sub/ at positions 4 to 6 give 6 - 4 + 1 = 3; a stray file among them would
    // make it 4.
    EXPECT_EQ(at.back() - at.front() + 1, at.size()) << prefix;
  }
  // Found paths are the handed-in location joined with the entries' names.
  for (std::size_t i = 1; i + 1 < found.size(); ++i) {
    // The empty last part adds a separator, so that a sibling such as "tree2" could not match. The
    // first and last results are left out, being files named directly.
    EXPECT_EQ(found[i].string().rfind((dir / "tree" / "").string(), 0), 0U) << found[i];
  }
}

TEST(CollectAudioFiles, EachFolderInNameOrderSubfoldersInPlace) {
  TempDir dir;
  // Created in an order unlike the expected one, so the folder's own order
  // does not happen to match.
  build(dir, {{"kit/take 10.wav", "kit/Take 2.aif", "kit/take 1.wav", "kit/b/snare 10.wav", "kit/b/snare 9.wav",
               "kit/A/x.wav", "kit/take.wav", "kit/c.txt", "solo.wav"}});
  const auto found = collectAudioFiles(locationsIn(dir, {"solo.wav", "kit"}));
  std::vector<std::string> names;
  for (const auto& file : found) names.push_back(test::relativeText(file, dir.path()));
  // Numbers count by value and case is ignored, so "take 1", "Take 2" and "take 10" follow in that
  // order, where plain byte order would put "Take 2" first and "take 10" before "take 1". The
  // folders A and b take their places among the files by name, and solo.wav leads because it was
  // handed in first.
  EXPECT_EQ(names, (std::vector<std::string>{"solo.wav", "kit/A/x.wav", "kit/b/snare 9.wav", "kit/b/snare 10.wav",
                                             "kit/take.wav", "kit/take 1.wav", "kit/Take 2.aif", "kit/take 10.wav"}));
}

#ifndef _WIN32
// Runs collectAudioFiles where permissions apply: as root in a child process
// that has given up its rights.
std::vector<fs::path> collectWithoutRoot(const std::vector<fs::path>& locations) {
  // Root passes permission checks, so a locked folder would be read after all. For other users the
  // walk can run right here.
  if (::geteuid() != 0) return collectAudioFiles(locations);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Stays 1 unless the rights were given up and the whole list was written, so the parent can
    // tell a failed child from an empty result.
    int status = 1;
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      std::string text;
      // One path per line, which holds as long as no path contains a line feed.
      for (const auto& file : collectAudioFiles(locations)) text += file.string() + "\n";
      status = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reads until the end of the pipe, which comes when no write end is open any more; that is why
  // the parent has closed its own copy above. Reading before waitpid matters too: a child blocked
  // on a full pipe would never exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child could not run without root";
  std::vector<fs::path> files;
  // Cuts the text at each line feed. As every path was written with one, nothing remains after the
  // last; an empty text gives an empty list.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    files.emplace_back(text.substr(start, end - start));
  }
  return files;
}
#endif

TEST(CollectAudioFiles, UnreadableFolderContributesNothingAndTheWalkGoesOn) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder cannot be made unreadable with POSIX permissions on Windows";
#else
  TempDir dir;
  build(dir, {{"tree/ok.wav", "tree/locked/x.wav", "tree/locked/sub/y.wav", "tree/zz/after.wav", "top-locked/z.wav"}});
  // The others must be able to reach the tree when the walk runs unprivileged.
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(dir / "tree/locked", fs::perms::none);
  fs::permissions(dir / "top-locked", fs::perms::none);
  // One locked folder lies inside a location and the other is a location itself, so the walk meets
  // the refusal both on the way and at its start.
  const auto found = collectWithoutRoot(locationsIn(dir, {"tree", "top-locked"}));
  // after.wav lies in a folder that sorts behind "locked", so finding it shows that the walk went
  // on past the refusal.
  EXPECT_EQ(relativeSorted(dir, found), (std::vector<std::string>{"tree/ok.wav", "tree/zz/after.wav"}));
#endif
}

}  // namespace
}  // namespace korvalt
