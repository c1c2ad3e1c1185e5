// The window with the real engine: files converted and reported, and a stop
// in the middle of a file that leaves the folder as it was.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <map>
#include <sys/stat.h>
#include <memory>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "app/local_paths.h"
#include "batch/report_line.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

using test::waitUntil;

constexpr std::uint32_t kFrames = 4000;

// 16-bit stereo with one forward loop.
test::Bytes loopedWav() {
  test::Bytes samples;
  for (std::uint32_t i = 0; i < kFrames * 4; ++i) samples.push_back(static_cast<std::uint8_t>(i * 7));
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(2, 44100, 16))
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 100, 2999, 0, 0}}))
      .chunk("data", samples)
      .build();
}

// Every entry of the folder, hidden ones too, with its bytes.
std::map<std::string, test::Bytes> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, test::Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    contents[entry.path().lexically_relative(folder).string()] =
        entry.is_regular_file() ? test::readFile(entry.path()) : test::Bytes{};
  }
  return contents;
}

TEST(RealConversion, AFolderIsConvertedAndEachFileReported) {
  test::ScopedSettings settings;
  test::TempDir dir;
  test::writeFile(dir / "in" / "loop.wav", loopedWav());
  test::writeFile(dir / "in" / "broken.aif", std::string("FORM but nothing else"));
  ViewController controller;

  controller.processURLs({dir / "in"});
  ASSERT_TRUE(waitUntil([&] { return controller.statusLabel()->text().startsWith(QStringLiteral("Done")); }));
  EXPECT_EQ(controller.statusLabel()->text(), QString::fromUtf8("Done \u2013 2 files processed."));

  const QString log = controller.logView()->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("loop.wav => loop.aif  ["))) << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("\u2717 broken.aif: "))) << log.toStdString();
  EXPECT_EQ(log.count(QLatin1Char('\n')), 2) << log.toStdString();

  // A peer reads the output: as many frames as the source had.
  if (QStringLiteral(SOX_EXECUTABLE).isEmpty()) GTEST_SKIP() << "SoX was not found when the tests were configured";
  QProcess sox;
  sox.start(QStringLiteral(SOX_EXECUTABLE), {QStringLiteral("--i"), QStringLiteral("-s"), toQString(dir / "in" / "loop.aif")});
  ASSERT_TRUE(sox.waitForFinished());
  EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
  EXPECT_EQ(sox.readAllStandardOutput().trimmed().toLongLong(), kFrames);
}

// Samples the window before each news the worker posted: the status shown
// and how many lines the log holds.
class WindowSamples : public QObject {
 public:
  explicit WindowSamples(ViewController& controller) : m_controller(controller) { controller.installEventFilter(this); }
  struct Sample {
    QString status;
    qsizetype lines;
  };
  std::vector<Sample> samples;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_controller && event->type() == QEvent::MetaCall) {
      samples.push_back({m_controller.statusLabel()->text(), m_controller.logView()->toPlainText().count(u'\n')});
    }
    return false;
  }

 private:
  ViewController& m_controller;
};

TEST(RealConversion, EachFilesStatusComesAfterTheLineOfTheFileBefore) {
  test::ScopedSettings settings;
  test::TempDir dir;
  constexpr int kFiles = 24;
  const auto wav = loopedWav();
  const auto name = [](int i) { return QStringLiteral("take %1.wav").arg(i, 2, 10, QLatin1Char('0')); };
  for (int i = 0; i < kFiles; ++i) test::writeFile(dir / "in" / toPath(name(i)), wav);
  ViewController controller;
  WindowSamples window(controller);

  controller.processURLs({dir / "in"});
  ASSERT_TRUE(waitUntil([&] { return controller.statusLabel()->text().startsWith(QStringLiteral("Done")); }));
  ASSERT_EQ(controller.logView()->toPlainText().count(u'\n'), kFiles);

  // While a file's status is shown, the log holds the lines of the files
  // before it, and at most its own besides.
  int next = 0;
  for (const auto& sample : window.samples) {
    for (int i = 0; i < kFiles; ++i) {
      if (sample.status != QString::fromUtf8("Converting %1 \u2026").arg(name(i))) continue;
      SCOPED_TRACE(sample.status.toStdString());
      EXPECT_GE(sample.lines, i);
      EXPECT_LE(sample.lines, i + 1);
      if (i == next) ++next;
      EXPECT_LT(i, next) << "shown before the file ahead of it";
    }
  }
  EXPECT_EQ(next, kFiles) << "every file's status was shown, in list order";
}

// A FIFO named like an audio file is refused at once, also when the window
// is quitting, and a name with control characters reaches the log without
// them.
TEST(RealConversion, FifoBesideRealFilesAndHostileNames) {
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting ? "quitting" : "to the end");
    test::ScopedSettings settings;
    test::TempDir dir;
    std::filesystem::create_directories(dir / "in");
    ASSERT_EQ(::mkfifo((dir / "in" / "a fifo.wav").c_str(), 0600), 0);
    test::writeFile(dir / "in" / "loop.wav", loopedWav());
    test::writeFile(dir / "in" / "t\x1b]0;x\x07\nz.wav", loopedWav());
    auto controller = std::make_unique<ViewController>();
    controller->processURLs({dir / "in"});
    if (quitting) {
      // Returns although the FIFO has no writer.
      controller->stopConversions();
    } else {
      ASSERT_TRUE(waitUntil([&] { return controller->statusLabel()->text().startsWith(QStringLiteral("Done")); }));
      const QString log = controller->logView()->toPlainText();
      EXPECT_TRUE(log.contains(QString::fromUtf8("\u2717 a fifo.wav: Not a regular file\n"))) << log.toStdString();
      EXPECT_TRUE(log.contains(QStringLiteral("loop.wav => loop.aif  ["))) << log.toStdString();
      EXPECT_TRUE(log.contains(QStringLiteral("t?]0;x??z.wav => t?]0;x??z.aif  ["))) << log.toStdString();
      EXPECT_EQ(log.count(QLatin1Char('\n')), 3) << log.toStdString();
    }
    controller.reset();
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "in" / "a fifo.wav"));
    EXPECT_EQ(test::readFile(dir / "in" / "loop.wav"), loopedWav());
    for (const auto& [name, bytes] : folderContents(dir / "in")) EXPECT_NE(name.front(), '.') << name;
  }
}

// Invalid UTF-8 and a direction control in a name: the log shows the line
// the command line prints, in the order it was written.
TEST(RealConversion, InvalidUtf8AndDirectionControlsReachTheLogAsQuestionMarks) {
  test::ScopedSettings settings;
  test::TempDir dir;
  test::writeFile(dir / "in" / "r\xE2\x80\xAEvaw\xFF.wav", loopedWav());
  ViewController controller;
  controller.processURLs({dir / "in"});
  ASSERT_TRUE(waitUntil([&] { return controller.statusLabel()->text().startsWith(QStringLiteral("Done")); }));
  const QString log = controller.logView()->toPlainText();
  EXPECT_TRUE(log.startsWith(QStringLiteral("r?vaw?.wav => r?vaw?.aif  ["))) << log.toStdString();
  EXPECT_FALSE(log.contains(QChar(0x202E))) << log.toStdString();
  EXPECT_FALSE(log.contains(QChar::ReplacementCharacter)) << log.toStdString();
}

TEST(RealConversion, StoppingInTheMiddleOfAFileLeavesTheFolderAsItWas) {
  enum class Stop { quitting, stopCommand };
  for (const Stop stop : {Stop::quitting, Stop::stopCommand}) {
    for (const bool existingOutput : {false, true}) {
      SCOPED_TRACE(stop == Stop::quitting ? "quitting" : "the Stop command");
      SCOPED_TRACE(existingOutput ? "output already there, overwrite on" : "no output yet");
      test::ScopedSettings settings;
      test::TempDir dir;
      test::writeFile(dir / "kick.wav", loopedWav());
      if (existingOutput) test::writeFile(dir / "kick.aif", std::string("an older conversion"));
      test::writeFile(dir / "later.wav", loopedWav());
      const auto before = folderContents(dir.path());

      // Holds kick.wav at its first progress report, where a writer stands
      // between two pieces, until reporting throws because of the stop.
      auto convert = [](const std::filesystem::path& source, const OutputChoices& choices,
                        const ConversionOptions& options, const ProgressCallback& progress) {
        if (source.filename() != "kick.wav") return convertAndReport(source, choices, options, progress);
        return convertAndReport(source, choices, options, [&](double fraction) {
          for (;;) {
            progress(fraction);
            QThread::msleep(1);
          }
        });
      };
      auto controller = std::make_unique<ViewController>(nullptr, convert);
      if (existingOutput) controller->checkbox(WindowSetting::overwrite)->click();
      controller->processURLs({dir / "kick.wav"});
      controller->processURLs({dir / "later.wav"});
      ASSERT_TRUE(waitUntil([&] { return controller->progressValue() > 0.0; }));

      if (stop == Stop::quitting) {
        controller->stopConversions();
        EXPECT_EQ(folderContents(dir.path()), before);
      } else {
        controller->stopBatch();
        EXPECT_EQ(folderContents(dir.path()), before);
        EXPECT_EQ(controller->statusLabel()->text(), QString::fromUtf8("Stopped \u2013 0 files processed."));
        EXPECT_EQ(controller->logView()->toPlainText(), QString());
        // The window goes on: the dropped file can be handed in again.
        controller->processURLs({dir / "later.wav"});
        ASSERT_TRUE(waitUntil([&] { return controller->statusLabel()->text().startsWith(QStringLiteral("Done")); }));
        EXPECT_TRUE(std::filesystem::exists(dir / "later.aif"));
        EXPECT_EQ(test::readFile(dir / "kick.wav"), before.at("kick.wav"));
      }
      controller.reset();
    }
  }
}

}  // namespace
}  // namespace korvalt
