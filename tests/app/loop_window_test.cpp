// The loop view behind the log's lines: which file each line leads to, where
// loops, markers and regions of a known file are drawn, the seam of a known
// loop, a failed file and closing while the overview fills.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWheelEvent>

#include "app/loop_window.h"
#include "app/sound_strip.h"
#include "app/splice_view.h"
#include "app/view_controller.h"
#include "batch/sample_levels.h"
#include "batch/sound_overview.h"
#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sparse_file.h"

namespace korvalt {
namespace {

using test::waitUntil;

constexpr std::uint32_t kFrames = 1000;

// Mono 16 bits, the sample of frame f being f * 30 - 15000, with two loops,
// three named cue points and a region.
test::Bytes knownWav() {
  test::Bytes samples;
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(f * 30 - 15000));
    samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
    samples.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("cue ", test::cueData({{1, 50}, {2, 400}, {3, 950}}))
      .chunk("LIST", test::listData("adtl", {{"labl", test::cueTextData(1, "Attack")},
                                             {"labl", test::cueTextData(2, "Body")},
                                             {"ltxt", test::ltxtData(2, 200)}}))
      .chunk("smpl", test::smplData(60, 0, {{0, 0, 100, 299, 0, 0}, {0, 2, 500, 899, 0, 0}}))
      .chunk("data", samples)
      .build();
}

float levelOfFrame(std::uint64_t f) {
  return sampleLevel(static_cast<std::int32_t>(static_cast<std::int16_t>(f * 30 - 15000)) * 65536);
}

// Every kind of line the log gets, over two batches: a report with warning
// lines, a failure, a numbered output of the second batch, and a notice
// that stands for no file.
TEST(LoopViewLog, EveryLineLeadsToItsFile) {
  test::ScopedSettings settings;
  test::TempDir dir;
  test::writeFile(
      dir / "in" / "a.wav",
      test::ChunkFile::wav()
          .chunk("fmt ", test::fmtPcm(1, 44100, 16))
          .chunk("smpl", test::smplData(60, 0, {{0, 0, 1, 9, 0, 0}, {0, 0, 2, 9, 0, 0}, {0, 0, 3, 9, 0, 0}}))
          .chunk("data", test::Bytes(40, 1))
          .build());
  test::writeFile(dir / "in" / "broken.aif", std::string("FORM and nothing else"));
  test::writeFile(dir / "in" / "b.wav", knownWav());
  std::filesystem::create_directories(dir / "empty");
  ViewController controller;
  for (const auto& batch : {dir / "in", dir / "empty", dir / "in"}) {
    controller.processURLs({batch});
    ASSERT_TRUE(waitUntil([&] { return controller.totalFiles() == 0; }));
  }
  // The last batch into subfolders: b.wav only, so that its lines come last.
  controller.checkbox(WindowSetting::subfolder)->setChecked(true);
  controller.processURLs({dir / "in" / "b.wav"});
  ASSERT_TRUE(waitUntil([&] { return controller.totalFiles() == 0; }));

  const QStringList lines = controller.logView()->toPlainText().split(QLatin1Char('\n'));
  const auto lineCount = static_cast<int>(lines.size());
  std::vector<std::string> outputs;
  const LoggedFile* previous = nullptr;
  for (int line = 0; line < lineCount - 1; ++line) {
    SCOPED_TRACE(lines[line].toStdString());
    const LoggedFile* file = controller.loggedFileAt(line);
    if (lines[line].startsWith(QStringLiteral("   "))) {
      EXPECT_EQ(file, previous);  // a warning belongs to the report above it
      continue;
    }
    previous = file;
    if (lines[line].startsWith(QStringLiteral("No "))) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(lines[line].contains(QString::fromStdString(file->source.filename().string())));
    if (lines[line].startsWith(QString::fromUtf8("\u2717"))) {
      EXPECT_EQ(file->source, dir / "in" / "broken.aif");
      EXPECT_TRUE(file->output.empty());
      EXPECT_EQ(file->report, lines[line]);
      continue;
    }
    // "a.wav => a (1).aif  [...]": the output the line names, beside its
    // source or in the subfolder beside it.
    const QString named = lines[line].section(QStringLiteral(" => "), 1).section(QStringLiteral("  ["), 0, 0);
    EXPECT_EQ(file->output.filename(), named.toStdString());
    EXPECT_TRUE(file->output.parent_path() == dir / "in" || file->output.parent_path() == dir / "in" / "AIFF");
    EXPECT_TRUE(std::filesystem::exists(file->output));
    outputs.push_back(file->output.filename().string());
  }
  // The second batch converts the first one's outputs too, each to a numbered name.
  EXPECT_EQ(outputs,
            (std::vector<std::string>{"a.aif", "b.aif", "a (1).wav", "a (1).aif", "b (1).wav", "b (1).aif", "b.aif"}));
  EXPECT_EQ(controller.loggedFileAt(lineCount - 2)->output, dir / "in" / "AIFF" / "b.aif");
  EXPECT_EQ(controller.loggedFileAt(lineCount), nullptr);
  const auto notice = static_cast<int>(lines.indexOf(QStringLiteral("No WAV or AIFF files found.")));
  ASSERT_GT(notice, 0);
  EXPECT_EQ(controller.showLoopsAt(notice), nullptr);
}

// A double click on a report line opens the view of its source and output.
TEST(LoopViewLog, DoubleClickOpensTheView) {
  test::ScopedSettings settings;
  test::TempDir dir;
  test::writeFile(dir / "b.wav", knownWav());
  ViewController controller;
  controller.resize(700, 500);
  controller.show();
  controller.processURLs({dir / "b.wav"});
  ASSERT_TRUE(waitUntil([&] { return controller.totalFiles() == 0; }));
  QWidget* viewport = controller.logView()->viewport();
  const QPoint firstLine = controller.logView()->cursorRect(QTextCursor(controller.logView()->document())).center();
  QMouseEvent click(QEvent::MouseButtonDblClick, firstLine, viewport->mapToGlobal(firstLine), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &click);
  const auto views = controller.findChildren<LoopWindow*>();
  ASSERT_EQ(views.size(), 1);
  EXPECT_TRUE(views[0]->isVisible());
  EXPECT_TRUE(views[0]->source().heading->text().endsWith(QStringLiteral("b.wav")));
  EXPECT_TRUE(views[0]->output().heading->text().endsWith(QStringLiteral("b.aif")));
  ASSERT_NE(views[0]->output().strip, nullptr);
  views[0]->close();
}

TEST(LoopView, LoopsMarkersAndRegionsOfAKnownFileInPixels) {
  test::TempDir dir;
  test::writeFile(dir / "b.wav", knownWav());
  LoopWindow view(LoggedFile{dir / "b.wav", {}, {}});
  SoundStrip* strip = view.source().strip;
  ASSERT_NE(strip, nullptr);
  strip->resize(500, 120);  // two frames a pixel

  const QVector<SoundStrip::Span> loops = strip->loopSpans();
  ASSERT_EQ(loops.size(), 2);
  EXPECT_EQ(loops[0].left, 50);
  EXPECT_EQ(loops[0].right, 150);
  EXPECT_EQ(loops[0].label, QStringLiteral("Loop 1, forward"));
  EXPECT_EQ(loops[1].left, 250);
  EXPECT_EQ(loops[1].right, 450);
  EXPECT_EQ(loops[1].label, QStringLiteral("Loop 2, backward"));

  const QVector<SoundStrip::Mark> marks = strip->markerMarks();
  ASSERT_EQ(marks.size(), 3);
  const std::pair<int, const char*> expected[] = {{25, "Attack"}, {200, "Body"}, {475, "Cue 3"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(marks[i].x, expected[i].first);
    EXPECT_EQ(marks[i].label, QString::fromLatin1(expected[i].second));
  }
  const QVector<SoundStrip::Span> regions = strip->regionSpans();
  ASSERT_EQ(regions.size(), 1);
  EXPECT_EQ(regions[0].left, 200);
  EXPECT_EQ(regions[0].right, 300);

  EXPECT_TRUE(view.source().facts->text().contains(QStringLiteral("WAV, 16-bit, mono, 44100 Hz")));
  EXPECT_TRUE(view.source().facts->text().contains(QStringLiteral("Root key: 60")));
  EXPECT_TRUE(view.source().facts->text().contains(QString::fromUtf8("Loop 2, backward: 500\u2013900")));
  ASSERT_TRUE(waitUntil([&] { return view.overviewsDone(); }));
  EXPECT_EQ(view.source().task->overview()->readyColumns(), kFrames);
}

TEST(LoopView, SpliceOfAKnownLoopZoomsToSingleSamples) {
  test::TempDir dir;
  test::writeFile(dir / "b.wav", knownWav());
  LoopWindow view(LoggedFile{dir / "b.wav", {}, {}});
  ASSERT_EQ(view.loopChoice()->count(), 2);
  const LoopSplice& splice = view.spliceView()->splice();
  // The first loop, frames 100 to 299, played through its end into its start.
  ASSERT_EQ(splice.frames.size(), 400U);
  EXPECT_EQ(splice.seam, 200U);
  EXPECT_EQ(splice.frames[199], 299U);
  EXPECT_EQ(splice.frames[200], 100U);
  ASSERT_EQ(splice.levels.size(), 1U);
  for (std::size_t i = 0; i < splice.frames.size(); ++i) EXPECT_EQ(splice.levels[0][i], levelOfFrame(splice.frames[i]));

  view.loopChoice()->setCurrentIndex(1);
  EXPECT_EQ(view.spliceView()->splice().frames.front(), 755U);  // backward: from its start + 255 down
  EXPECT_EQ(view.spliceView()->splice().frames[256], 899U);

  SpliceView* splices = view.spliceView();
  splices->resize(600, 140);
  const auto wheel = [&](int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
      QWheelEvent event(QPointF(300, 70), splices->mapToGlobal(QPointF(300, 70)), QPoint(),
                        QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(splices, &event);
    }
  };
  EXPECT_EQ(splices->visibleFrames(), 512U);
  wheel(60);
  EXPECT_EQ(splices->visibleFrames(), 2U);
  EXPECT_EQ(splices->splice().frames[splices->firstVisible()], 500U);  // the loop's start, played last
  EXPECT_EQ(splices->splice().frames[splices->firstVisible() + 1], 899U);
  wheel(-60);
  EXPECT_EQ(splices->visibleFrames(), 512U);
}

TEST(LoopView, FailedFileShowsItsSourceAndTheReason) {
  test::TempDir dir;
  test::writeFile(dir / "broken.aif", std::string("FORM and nothing else"));
  const QString report = QString::fromUtf8("\u2717 broken.aif: the reason");
  LoopWindow view(LoggedFile{dir / "broken.aif", {}, report});
  EXPECT_TRUE(view.source().heading->text().endsWith(QStringLiteral("broken.aif")));
  EXPECT_EQ(view.source().strip, nullptr);
  EXPECT_FALSE(view.source().facts->text().isEmpty());
  EXPECT_EQ(view.output().heading->text(), report);
  EXPECT_EQ(view.output().strip, nullptr);
  EXPECT_FALSE(view.loopChoice()->isEnabled());
  EXPECT_TRUE(view.overviewsDone());
}

// Closing the view while a huge overview fills ends the fill: nothing of it
// is left running once the window is gone, and it stopped short. Every
// column starts with a sample, so that each is read through instead of
// being passed over as a hole.
TEST(LoopView, ClosingEndsTheOverview) {
  test::TempDir dir;
  const auto path = dir.path() / "huge.wav";
  constexpr std::uint64_t kDataBytes = 0xFFF00000ULL;
  constexpr std::uint64_t kHugeFrames = kDataBytes / 4;
  test::Bytes header = test::ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 48000, 16)).build();
  ByteWriter data(ByteOrder::littleEndian);
  data.code("data").u32(static_cast<std::uint32_t>(kDataBytes));
  header.insert(header.end(), data.bytes().begin(), data.bytes().end());
  std::vector<test::Piece> pieces{{0, header}};
  for (std::uint64_t column = 0; column < kViewOverviewColumns; ++column) {
    const std::uint64_t frame = kHugeFrames / kViewOverviewColumns * column;
    pieces.push_back({header.size() + frame * 4, {1, 0, 1, 0}});
  }
  test::writeSparseFile(path, header.size() + kDataBytes, pieces);

  QPointer<LoopWindow> view = new LoopWindow(LoggedFile{path, {}, {}});
  view->show();
  const std::shared_ptr<const SoundOverview> overview = view->source().task->overview();
  view->close();
  // The deletion the close asked for, at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
  EXPECT_EQ(overview.use_count(), 1);  // the fill's threads and the strip let go of it
  EXPECT_LT(overview->readyColumns(), overview->columns());
}

}  // namespace
}  // namespace korvalt
