// Cores held by one share are not handed out again until it goes.
#include "engine/core_share.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvalt {
namespace {

TEST(CoreShare, HandsOutNoMoreThanTheCoresAndTakesThemBack) {
  const unsigned cores = usableCores();
  ASSERT_GE(cores, 1U);
  std::optional<CoreShare> all(cores + 3);
  EXPECT_EQ(all->count(), cores);
  EXPECT_EQ(CoreShare(1).count(), 0U);
  all.reset();
  const CoreShare one(1);
  EXPECT_EQ(one.count(), 1U);
  EXPECT_EQ(CoreShare(cores).count(), cores - 1);
}

}  // namespace
}  // namespace korvalt
