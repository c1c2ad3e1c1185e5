/*
 * Checks that a file's folders below its collected location are rebuilt under the output tree.
 */
#include "batch/output_tree.h"

#include <gtest/gtest.h>

namespace korvalt {
namespace {

TEST(OutputFolderInTree, FoldersBelowTheLocationAreKept) {
  const std::filesystem::path tree = "/out";
  // With location /lib/Pads, /lib/Pads/sub/x.wav goes to /out/sub; without a location the file
  // goes straight into /out, however deep it lay.
  const struct {
    CollectedFile file;
    std::filesystem::path expected;
  } cases[] = {
      {{"/lib/Pads/x.wav", "/lib/Pads"}, "/out"},
      {{"/lib/Pads/sub/deeper/x.wav", "/lib/Pads"}, "/out/sub/deeper"},
      {{"/lib/Pads/sub/x.wav", "/lib/Pads/"}, "/out/sub"},
      {{"/cwd/./Pads/sub/x.wav", "/cwd/."}, "/out/Pads/sub"},
      {{"/lib/Pads/AIFF stuff/x.wav", "/lib/Pads"}, "/out/AIFF stuff"},
      {{"/lib/Pads/x.wav", {}}, "/out"},
      {{"/elsewhere/deep/x.wav", {}}, "/out"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputFolderInTree(c.file, tree), c.expected) << c.file.source;
}

}  // namespace
}  // namespace korvalt
