#include "batch/folder_flushes.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

// Names put in a folder whose flush has not begun share that flush; once it
// has begun, a further name needs a flush of its own, which covers it.
TEST(FolderFlushes, NamesJoinTheFlushThatHasNotBegun) {
  FolderFlushes flushes;
  const auto first = flushes.join("/music/a");
  EXPECT_EQ(flushes.join("/music/a"), first);
  EXPECT_EQ(flushes.join("/music/./a"), first);
  const auto other = flushes.join("/music/b");
  EXPECT_NE(other, first);

  EXPECT_EQ(flushes.take(), first);
  const auto again = flushes.join("/music/a");
  EXPECT_NE(again, first);
  EXPECT_EQ(flushes.take(), other);
  EXPECT_EQ(flushes.take(), again);
  EXPECT_FALSE(flushes.anyWaiting());
  EXPECT_EQ(flushes.take(), nullptr);
}

TEST(FolderFlushes, RunKeepsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder's flush on Windows is only tried and never fails";
#endif
  const test::TempDir dir;
  FolderFlush present{dir.path()};
  present.run();
  EXPECT_FALSE(present.failure);
  FolderFlush missing{dir / "missing"};
  missing.run();
  EXPECT_TRUE(missing.failure);
}

}  // namespace
}  // namespace korvalt
