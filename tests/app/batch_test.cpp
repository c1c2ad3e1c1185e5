// The batch controller with a stand-in engine: counters, progress, status
// texts and report lines across batches that overlap and files that fail.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "tests/app/app_test_support.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

using test::FakeConverter;
using test::waitUntil;

class BatchTest : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so the settings already point at the fresh folder
  // when the controller is created.
  void SetUp() override {
    controller = std::make_unique<ViewController>(nullptr, fake.function());
  }
  void TearDown() override {
    fake.releaseAll();
    controller.reset();
  }

  std::filesystem::path file(const std::string& name) {
    const auto path = dir / name;
    test::writeFile(path, std::string("stand-in"));
    return path;
  }
  QString status() const { return controller->statusLabel()->text(); }
  QString log() const { return controller->logView()->toPlainText(); }
  // True for the closing text of a finished batch, not for "Stopped". The text stays until the
  // status changes, so it alone doesn't tell a second batch from the first.
  bool closed() const { return status().startsWith(QStringLiteral("Done")); }

  test::ScopedSettings settings;
  test::TempDir dir;
  FakeConverter fake;  // outlives the controller, whose worker calls it
  std::unique_ptr<ViewController> controller;
};

// Holding a2.wav keeps the first batch open while the second is handed in. The two then count as
// one run of five files with a single closing text.
TEST_F(BatchTest, ABatchHandedInWhileAnotherRunsClosesWithIt) {
  EXPECT_EQ(status(), QStringLiteral("Ready."));
  EXPECT_EQ(controller->progressValue(), 0.0);

  fake.hold("a2.wav");
  controller->processURLs({file("a1.wav"), file("a2.wav")});
  EXPECT_EQ(controller->totalFiles(), 2);

  // a1 finished, a2 half done (the stand-in reports 0.5 before it waits).
  ASSERT_TRUE(waitUntil([&] { return controller->finishedFiles() == 1 && controller->progressValue() == 0.75; }));
  EXPECT_EQ(status(), QString::fromUtf8("Converting a2.wav \u2026"));

  controller->processURLs({file("b1.wav"), file("b2.wav"), file("b3.wav")});
  // The total grows from 2 to 5 while the finished count stays at 1. The bar therefore falls from
  // (1 + 0.5) / 2 = 0.75 to 1 / 5, the half of a2.wav being left out until its next report.
  EXPECT_EQ(controller->totalFiles(), 5);
  EXPECT_DOUBLE_EQ(controller->progressValue(), 0.2);  // 1 of 5

  fake.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 5 files processed."));
  EXPECT_EQ(controller->progressValue(), 1.0);
  // Closing sets both counters back to zero but leaves the bar full.
  EXPECT_EQ(controller->totalFiles(), 0);
  EXPECT_EQ(controller->finishedFiles(), 0);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"a1.wav", "a2.wav", "b1.wav", "b2.wav", "b3.wav"}));
  EXPECT_EQ(log(), QStringLiteral("a1.wav => a1.aif  [fake]\n"
                                  "a2.wav => a2.aif  [fake]\n"
                                  "b1.wav => b1.aif  [fake]\n"
                                  "b2.wav => b2.aif  [fake]\n"
                                  "b3.wav => b3.aif  [fake]\n"));
}

TEST_F(BatchTest, EachBatchAfterAClosingTextCountsAloneAndFailedFilesCount) {
  controller->processURLs({file("one.wav"), file("two.wav")});
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 2 files processed."));

  // The hold keeps the batch from finishing before the bar is read, and no events are run between
  // handing it in and that check.
  fake.hold("x.aif");
  controller->processURLs({file("x.aif"), file("bad.wav"), file("y.aiff")});
  // The new batch starts the bar again: none of its 3 files is finished.
  EXPECT_EQ(controller->progressValue(), 0.0);
  fake.releaseAll();
  // The total is 3 until the batch closes, so asking for 0 as well keeps the first batch's "Done"
  // from ending the wait.
  ASSERT_TRUE(waitUntil([&] { return closed() && controller->totalFiles() == 0; }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 3 files processed."));
  EXPECT_EQ(controller->progressValue(), 1.0);
  EXPECT_TRUE(log().endsWith(QString::fromUtf8("x.aif => x.aif  [fake]\n"
                                               "\u2717 bad.wav: Not a RIFF file.\n"
                                               "y.aiff => y.aif  [fake]\n")))
      << log().toStdString();
}

// A folder without sound files and a path that doesn't exist give one notice together, not one
// each. Neither counter, bar nor status may move, whether the window is idle or converting.
TEST_F(BatchTest, NothingToConvertOnlyWritesTheNoticeEvenDuringABatch) {
  std::filesystem::create_directories(dir / "empty");
  file("empty/notes.txt");

  controller->processURLs({dir / "empty", dir / "missing.wav"});
  EXPECT_EQ(log(), QStringLiteral("No WAV or AIFF files found.\n"));
  EXPECT_EQ(status(), QStringLiteral("Ready."));

  fake.hold("long.wav");
  controller->processURLs({file("long.wav")});
  ASSERT_TRUE(waitUntil([&] { return controller->progressValue() == 0.5; }));
  // The status is kept from before the empty hand-in, so the check holds whatever the running text
  // says.
  const QString running = status();
  controller->processURLs({dir / "empty"});
  EXPECT_EQ(status(), running);
  EXPECT_EQ(controller->totalFiles(), 1);
  EXPECT_EQ(controller->progressValue(), 0.5);
  EXPECT_TRUE(log().endsWith(QStringLiteral("No WAV or AIFF files found.\nNo WAV or AIFF files found.\n")));
}

// The first file is held so that the boxes change while its batch is running and before the second
// is queued. Each call must show the boxes as they stood when its own batch was handed in:
// subfolder only, then overwrite only.
TEST_F(BatchTest, EachBatchKeepsItsChoicesAndConvertsOffTheWindowThread) {
  fake.hold("first.wav");
  controller->checkbox(WindowSetting::subfolder)->click();  // on
  controller->processURLs({file("first.wav")});
  controller->checkbox(WindowSetting::subfolder)->click();  // off
  controller->checkbox(WindowSetting::overwrite)->click();  // on
  controller->processURLs({file("second.wav")});
  fake.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return closed(); }));

  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].useSubfolder);
  EXPECT_FALSE(calls[0].overwrite);
  EXPECT_FALSE(calls[1].useSubfolder);
  EXPECT_TRUE(calls[1].overwrite);
  for (const auto& call : calls) {
    EXPECT_FALSE(call.onMainThread);
    EXPECT_EQ(call.threadName, QStringLiteral("korvalt.convert"));
  }
}

// The box is cleared again while the first file is held, so a choice read at the wrong time would
// show up in one of the two calls.
TEST_F(BatchTest, KeepNamesAndTextIsReadWhenABatchIsQueued) {
  fake.hold("first.wav");
  controller->checkbox(WindowSetting::keepText)->click();  // on
  controller->processURLs({file("first.wav")});
  controller->checkbox(WindowSetting::keepText)->click();  // off
  controller->processURLs({file("second.wav")});
  fake.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return closed(); }));

  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].keepNamesAndText);
  EXPECT_FALSE(calls[1].keepNamesAndText);
  // The other two boxes were not touched, so this one must not switch on their options.
  for (const auto& call : calls) {
    EXPECT_FALSE(call.useSubfolder);
    EXPECT_FALSE(call.overwrite);
  }
}

TEST_F(BatchTest, StoppingEndsTheRunningFileAndDropsTheRest) {
  fake.hold("running.wav");
  controller->processURLs({file("running.wav"), file("next.wav")});
  controller->processURLs({file("queued.wav")});
  ASSERT_TRUE(waitUntil([&] { return fake.started("running.wav"); }));

  controller->stopConversions();  // returns once the worker has stopped
  EXPECT_EQ(fake.names(), std::vector<std::string>{"running.wav"});
  // Delivers whatever the worker may have posted before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->finishedFiles(), 0);  // the stopped file reports nothing
}

// Numbers in names are ordered by value and letter case is ignored: 9 comes before 12, and "take
// 1", "Take 2", "take 10" follow each other. The files are created in another order, so the result
// can't come from that.
TEST_F(BatchTest, AFoldersFilesAreConvertedAndLoggedInNameOrder) {
  for (const char* name : {"kit/take 10.wav", "kit/Take 2.aif", "kit/take 1.wav", "kit/hats/open 12.wav",
                           "kit/hats/open 9.wav"}) {
    file(name);
  }
  controller->processURLs({dir / "kit"});
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_EQ(fake.names(),
            (std::vector<std::string>{"open 9.wav", "open 12.wav", "take 1.wav", "Take 2.aif", "take 10.wav"}));
  EXPECT_EQ(log(), QStringLiteral("open 9.wav => open 9.aif  [fake]\n"
                                  "open 12.wav => open 12.aif  [fake]\n"
                                  "take 1.wav => take 1.aif  [fake]\n"
                                  "Take 2.aif => Take 2.aif  [fake]\n"
                                  "take 10.wav => take 10.aif  [fake]\n"));
}

TEST_F(BatchTest, TheStopCommandEndsTheBatchAndTheWindowGoesOn) {
  QPushButton* stop = controller->stopButton();
  EXPECT_TRUE(stop->isHidden());
  EXPECT_EQ(stop->text(), QStringLiteral("S&top"));
  controller->stopBatch();  // nothing to stop: nothing changes
  EXPECT_EQ(status(), QStringLiteral("Ready."));

  fake.hold("b 2.wav");
  controller->processURLs({file("a 1.wav"), file("b 2.wav"), file("c 3.wav")});
  controller->processURLs({file("d 4.wav")});
  EXPECT_FALSE(stop->isHidden());
  // Waiting for both conditions fixes the point of the stop: one file finished and shown, the
  // second inside the engine, two not begun.
  ASSERT_TRUE(waitUntil([&] { return fake.started("b 2.wav") && controller->finishedFiles() == 1; }));

  // The checks follow without a wait, so the stop must be complete when the click returns.
  stop->click();
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"a 1.wav", "b 2.wav"}));
  EXPECT_EQ(status(), QString::fromUtf8("Stopped \u2013 1 file processed."));
  EXPECT_EQ(log(), QStringLiteral("a 1.wav => a 1.aif  [fake]\n"));
  EXPECT_EQ(controller->totalFiles(), 0);
  EXPECT_EQ(controller->finishedFiles(), 0);
  // The bar stays where the finished files left it, without the half that b 2.wav had reported.
  EXPECT_DOUBLE_EQ(controller->progressValue(), 0.25);  // 1 of 4 was done
  EXPECT_TRUE(stop->isHidden());
  // Nothing of the stopped batch arrives later.
  QCoreApplication::processEvents();
  // Gives a worker that was still running time to post something, which the next round of events
  // would then show.
  QThread::msleep(20);
  QCoreApplication::processEvents();
  EXPECT_EQ(status(), QString::fromUtf8("Stopped \u2013 1 file processed."));
  EXPECT_EQ(fake.names().size(), 2u);

  // The stopped batch leaves nothing in the count: the next one closes with one file, not two.
  controller->processURLs({file("e 5.wav")});
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 1 file processed."));
  EXPECT_EQ(fake.names().back(), "e 5.wav");
}

// A stop must not turn a finished batch into a "Stopped" one just because its results are still
// waiting to be shown.
TEST_F(BatchTest, AStopThatComesAfterTheLastFileLeavesTheClosingText) {
  controller->processURLs({file("only.wav")});
  // The worker is done, its lines not yet shown.
  ASSERT_TRUE(waitUntil([&] { return fake.calls().size() == 1; }));
  // The call is recorded when the conversion begins, so this pause lets it return. No events run
  // meanwhile, which leaves its result undelivered until the stop.
  QThread::msleep(20);
  controller->stopBatch();
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 1 file processed."));
  EXPECT_EQ(log(), QStringLiteral("only.wav => only.aif  [fake]\n"));
}

}  // namespace
}  // namespace korvalt
