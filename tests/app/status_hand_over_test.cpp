/*
 * Replays scripted news through a StatusHandOver and compares the exact order in which statuses,
 * progress and lines come out. Each News becomes one call on the object, and its two callbacks
 * write to the same list as the replay loop, so one comparison covers their relative order.
 */
#include "app/status_hand_over.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalt {
namespace {

// One piece of the worker's news: where a file is, or a posted line.
struct News {
  int file;  // -1: the line of the next file
  double fraction = 0.0;
};
constexpr News kLine{-1};

// What the window gets, in order: "status f1", "progress 0.5", "line".
std::vector<std::string> handedOver(const std::vector<News>& news) {
  std::vector<std::string> posts;
  // std::to_string gives six decimals, so keeping four characters turns 0.25 into "0.25" and 0.5
  // into "0.50", cut off rather than rounded.
  StatusHandOver handOver({[&](const std::string& name) { posts.push_back("status " + name); },
                           [&](double ahead) { posts.push_back("progress " + std::to_string(ahead).substr(0, 4)); }});
  for (const News& n : news) {
    if (n.file < 0) {
      posts.emplace_back("line");
      // Called after "line" is in the list, so that what this call releases lands behind it, as
      // the expected lists require.
      handOver.linePosted();
    } else {
      handOver.progress(static_cast<std::size_t>(n.file), "f" + std::to_string(n.file), n.fraction);
    }
  }
  return posts;
}

TEST(StatusHandOver, ShowsEachFilesStatusOnlyAfterTheLineOfTheFileBefore) {
  // A waiting file keeps only its latest fraction: in the second case f1 reports 0.0 and 0.5
  // before f0's line, and only 0.50 follows its status.
  const struct {
    const char* name;
    std::vector<News> news;
    std::vector<std::string> posts;
  } kCases[] = {
      {"each line before the next file begins: handed over as it comes",
       {{0, 0.0}, {0, 0.5}, kLine, {1, 0.0}, kLine},
       {"status f0", "progress 0.00", "progress 0.50", "line", "status f1", "progress 0.00", "line"}},
      {"the next file converts while the line ahead waits for its flush: its status and progress wait too",
       {{0, 0.0}, {0, 1.0}, {1, 0.0}, {1, 0.5}, kLine, {1, 1.0}, kLine},
       {"status f0", "progress 0.00", "progress 1.00", "line", "status f1", "progress 0.50", "progress 1.00", "line"}},
      {"two files ahead of the lines: every status in turn, each after its previous line",
       {{0, 0.0}, {1, 0.0}, {1, 1.0}, {2, 0.25}, kLine, kLine, kLine},
       {"status f0", "progress 0.00", "line", "status f1", "progress 1.00", "line", "status f2", "progress 0.25",
        "line"}},
      {"a file that fails before any piece still gets its status first",
       {{0, 0.0}, kLine, {1, 0.0}, kLine, {2, 0.0}, kLine},
       {"status f0", "progress 0.00", "line", "status f1", "progress 0.00", "line", "status f2", "progress 0.00",
        "line"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handedOver(c.news), c.posts);
  }
}

}  // namespace
}  // namespace korvalt
