// The window with the real engine over a folder of many files: each report
// line appears only once its output is in place, in list order, and a stop
// or a quit leaves the outputs of the reported files whole and nothing else.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/view_controller.h"
#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sndfile_reader.h"

namespace korvalt {
namespace {

using test::waitUntil;

constexpr std::uint32_t kFrames = 3000;
constexpr int kFiles = 120;

test::Bytes monoWav(int seed) {
  test::Bytes samples;
  for (std::uint32_t i = 0; i < kFrames * 2; ++i) samples.push_back(static_cast<std::uint8_t>(i * 5 + seed));
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 2000, 0, 0}}))
      .chunk("data", samples)
      .build();
}

std::string numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "s%03d", i);
  return name;
}

enum class End { toTheEnd, stopCommand, quitting };

struct Row {
  const char* name;
  End end;
};

class PublishedLines : public ::testing::TestWithParam<Row> {};

TEST_P(PublishedLines, EachLineAfterItsOutputInListOrderAndNothingElseLeft) {
  test::ScopedSettings settings;
  test::TempDir dir;
  // Two folders, so that the list order is not the order of creation alone.
  for (int i = 0; i < kFiles; ++i) {
    test::writeFile(dir / (i < kFiles / 2 ? "a" : "b") / (numbered(i) + ".wav"), monoWav(i));
  }
  auto controller = std::make_unique<ViewController>();

  // Checked whenever the log changes, on the window's thread: the output a
  // new line names is at its place already.
  std::vector<std::string> logged;
  std::vector<std::string> missingAtLine;
  QPlainTextEdit* log = controller->logView();
  QObject::connect(log, &QPlainTextEdit::textChanged, log, [&] {
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto k = static_cast<qsizetype>(logged.size()); k < lines.size(); ++k) {
      const std::string line = lines[k].toStdString();
      const std::string stem = line.substr(0, line.find(".wav => "));
      logged.push_back(stem);
      const std::string folder = std::stoi(stem.substr(1)) < kFiles / 2 ? "a" : "b";
      if (!std::filesystem::exists(dir / folder / (stem + ".aif"))) missingAtLine.push_back(line);
    }
  });

  controller->processURLs({dir / "b", dir / "a"});
  const End end = GetParam().end;
  if (end == End::toTheEnd) {
    ASSERT_TRUE(waitUntil([&] { return controller->statusLabel()->text().startsWith(QStringLiteral("Done")); }));
  } else {
    ASSERT_TRUE(waitUntil([&] { return controller->finishedFiles() >= 3; }));
    if (end == End::stopCommand) {
      controller->stopBatch();
    } else {
      controller->stopConversions();
    }
    QCoreApplication::processEvents();
  }
  controller.reset();

  EXPECT_TRUE(missingAtLine.empty()) << missingAtLine.front();
  // The handed-in order: folder b's files, then folder a's.
  std::vector<std::string> order;
  for (int i = kFiles / 2; i < kFiles; ++i) order.push_back(numbered(i));
  for (int i = 0; i < kFiles / 2; ++i) order.push_back(numbered(i));
  ASSERT_LE(logged.size(), order.size());
  if (end == End::toTheEnd) {
    EXPECT_EQ(logged.size(), order.size());
  }
  EXPECT_EQ(logged, std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(logged.size())));

  // The reported files' outputs and nothing else beside the sources, each
  // output whole as a peer reads it.
  const std::set<std::string> reported(logged.begin(), logged.end());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.front(), '.') << name;
    if (entry.is_directory() || entry.path().extension() == ".wav") continue;
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(reported.count(stem) > 0) << "an output without its line: " << name;
    const auto contents = test::readWithSndfile(entry.path());
    EXPECT_EQ(contents.frames, kFrames) << name;
  }
  for (const auto& stem : reported) {
    const std::string folder = std::stoi(stem.substr(1)) < kFiles / 2 ? "a" : "b";
    EXPECT_TRUE(std::filesystem::exists(dir / folder / (stem + ".aif"))) << stem;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, PublishedLines,
                         ::testing::Values(Row{"toTheEnd", End::toTheEnd}, Row{"stopCommand", End::stopCommand},
                                           Row{"quitting", End::quitting}),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace korvalt
