// The window's settings and its log.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

#include "app_test_support.h"
#include "view_controller.h"

namespace korvalt {
namespace {

struct Clicks {
  const char* name;
  int subfolderClicks;
  int overwriteClicks;
  bool subfolderAfterRestart;
  bool overwriteAfterRestart;
};

TEST(WindowSettings, CheckBoxesStartOffAndShowWhatWasStoredAfterARestart) {
  const Clicks kCases[] = {
      {"no click", 0, 0, false, false},
      {"subfolder on", 1, 0, true, false},
      {"overwrite on", 0, 1, false, true},
      {"both on", 1, 1, true, true},
      {"subfolder on and off again", 2, 1, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScopedSettings settings;
    {
      ViewController first;
      EXPECT_FALSE(first.subfolderCheckbox()->isChecked());
      EXPECT_FALSE(first.overwriteCheckbox()->isChecked());
      for (int i = 0; i < c.subfolderClicks; ++i) first.subfolderCheckbox()->click();
      for (int i = 0; i < c.overwriteClicks; ++i) first.overwriteCheckbox()->click();
      // Stored at once, not when the window goes.
      const auto stored = test::readFile(settings.file());
      const std::string text(stored.begin(), stored.end());
      if (c.subfolderClicks > 0) {
        EXPECT_NE(text.find(std::string("UseAIFFSubfolder=") + (c.subfolderAfterRestart ? "true" : "false")),
                  std::string::npos)
            << text;
      }
      if (c.overwriteClicks > 0) {
        EXPECT_NE(text.find(std::string("OverwriteExisting=") + (c.overwriteAfterRestart ? "true" : "false")),
                  std::string::npos)
            << text;
      }
    }
    ViewController restarted;
    EXPECT_EQ(restarted.subfolderCheckbox()->isChecked(), c.subfolderAfterRestart);
    EXPECT_EQ(restarted.overwriteCheckbox()->isChecked(), c.overwriteAfterRestart);
  }
}

// The third check box: off without a stored key, stored on every click under
// its own key, shown again after a restart.
TEST(WindowSettings, KeepNamesAndTextIsStoredOnEveryClick) {
  for (const int clicks : {0, 1, 2, 3}) {
    SCOPED_TRACE(clicks);
    test::ScopedSettings settings;
    {
      ViewController first;
      EXPECT_FALSE(first.keepTextCheckbox()->isChecked());
      EXPECT_EQ(first.keepTextCheckbox()->text(), QStringLiteral("Keep marker names and text"));
      for (int i = 0; i < clicks; ++i) {
        first.keepTextCheckbox()->click();
        const auto stored = test::readFile(settings.file());
        const std::string text(stored.begin(), stored.end());
        EXPECT_NE(text.find(std::string("KeepNamesAndText=") + (i % 2 == 0 ? "true" : "false")), std::string::npos)
            << text;
      }
      EXPECT_FALSE(first.subfolderCheckbox()->isChecked());
      EXPECT_FALSE(first.overwriteCheckbox()->isChecked());
    }
    ViewController restarted;
    EXPECT_EQ(restarted.keepTextCheckbox()->isChecked(), clicks % 2 == 1);
  }
}

TEST(WindowLog, EveryEntryEndsInALineFeedInTheLogFontAndTheEndStaysInView) {
  test::ScopedSettings settings;
  ViewController controller;
  controller.resize(500, 400);
  controller.show();
  QPlainTextEdit* log = controller.logView();
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_TRUE(log->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(controller.logFont().pointSizeF(), 11.0);

  const QString warned = QString::fromUtf8("pad.aif => pad.wav  [mono]\n   \u26A0\uFE0E one\n   \u26A0\uFE0E two");
  controller.appendLog(QStringLiteral("kick.wav => kick.aif  []"));
  controller.appendLog(warned);
  controller.appendLog(QString::fromUtf8("\u2717 x.wav: Not a RIFF file."));
  EXPECT_EQ(log->toPlainText(), QStringLiteral("kick.wav => kick.aif  []\n") + warned +
                                    QString::fromUtf8("\n\u2717 x.wav: Not a RIFF file.\n"));

  for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QFont font = it.fragment().charFormat().font();
      EXPECT_EQ(font.family(), controller.logFont().family());
      EXPECT_EQ(font.pointSizeF(), 11.0);
    }
  }

  for (int i = 0; i < 200; ++i) controller.appendLog(QStringLiteral("line %1").arg(i));
  QScrollBar* bar = log->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(0);  // the user reads the top
  controller.appendLog(QStringLiteral("one more"));
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace korvalt
