// The window's settings and its log.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHelpEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <memory>

#include "tests/app/app_test_support.h"
#include "tests/support/temp_dir.h"
#include "widgets/eliding_label.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

// One case: how often two of the check boxes are clicked in the first controller, and what a
// second controller must show afterwards. Both boxes start off, so an odd number of clicks ends on
// and an even one off: two subfolder clicks with one overwrite click must come back as off and on.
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
    // Made anew for each case, because the boxes are expected to be off at the start; a value
    // stored by the case before would break that.
    test::ScopedSettings settings;
    {
      // Lives in its own block so that it is gone before the second controller is built. What that
      // one shows must then come from the stored settings and not from a window still open.
      ViewController first;
      EXPECT_FALSE(first.checkbox(WindowSetting::subfolder)->isChecked());
      EXPECT_FALSE(first.checkbox(WindowSetting::overwrite)->isChecked());
      // click() toggles the box and emits clicked(), as a user's press does; setChecked() would
      // not emit clicked().
      for (int i = 0; i < c.subfolderClicks; ++i) first.checkbox(WindowSetting::subfolder)->click();
      for (int i = 0; i < c.overwriteClicks; ++i) first.checkbox(WindowSetting::overwrite)->click();
      // Stored at once, not when the window goes.
      const auto stored = test::readFile(settings.file());
      const std::string text(stored.begin(), stored.end());
      if (c.subfolderClicks > 0) {
        // Key and value are searched as one string, so a "true" belonging to another key cannot
        // satisfy the check. After two clicks the text must hold "UseAIFFSubfolder=false":
        // switching off is written out, not left to a missing key.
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
    EXPECT_EQ(restarted.checkbox(WindowSetting::subfolder)->isChecked(), c.subfolderAfterRestart);
    EXPECT_EQ(restarted.checkbox(WindowSetting::overwrite)->isChecked(), c.overwriteAfterRestart);
  }
}

// The third check box: off without a stored key, stored on every click under
// its own key, shown again after a restart.
TEST(WindowSettings, KeepNamesAndTextIsStoredOnEveryClick) {
  // Up to three clicks, so the box is seen going on, off and on again; zero clicks covers the
  // start without a stored value.
  for (const int clicks : {0, 1, 2, 3}) {
    SCOPED_TRACE(clicks);
    test::ScopedSettings settings;
    {
      ViewController first;
      EXPECT_FALSE(first.checkbox(WindowSetting::keepText)->isChecked());
      EXPECT_EQ(first.checkbox(WindowSetting::keepText)->text(), QStringLiteral("&Keep marker names and text"));
      for (int i = 0; i < clicks; ++i) {
        first.checkbox(WindowSetting::keepText)->click();
        // Read again after each click, inside the loop, so a click that is not written at once
        // fails on its own turn. Counting from i = 0, the file must say true, false, true.
        const auto stored = test::readFile(settings.file());
        const std::string text(stored.begin(), stored.end());
        EXPECT_NE(text.find(std::string("KeepNamesAndText=") + (i % 2 == 0 ? "true" : "false")), std::string::npos)
            << text;
      }
      // Clicking one box must leave the others alone, which would fail if two boxes shared a key
      // or a handler.
      EXPECT_FALSE(first.checkbox(WindowSetting::subfolder)->isChecked());
      EXPECT_FALSE(first.checkbox(WindowSetting::overwrite)->isChecked());
    }
    ViewController restarted;
    EXPECT_EQ(restarted.checkbox(WindowSetting::keepText)->isChecked(), clicks % 2 == 1);
  }
}

// The fourth check box: off without a stored key, stored on every click,
// shown again after a restart, and choosing extra formats for the batch.
TEST(WindowSettings, ConvertFloatAndRF64IsStoredOnEveryClick) {
  for (const int clicks : {0, 1, 2}) {
    SCOPED_TRACE(clicks);
    test::ScopedSettings settings;
    {
      ViewController first;
      EXPECT_FALSE(first.checkbox(WindowSetting::extraFormats)->isChecked());
      EXPECT_EQ(first.checkbox(WindowSetting::extraFormats)->text(),
                QStringLiteral("&Also convert floating-point and RF64 files"));
      for (int i = 0; i < clicks; ++i) {
        first.checkbox(WindowSetting::extraFormats)->click();
        const auto stored = test::readFile(settings.file());
        const std::string text(stored.begin(), stored.end());
        EXPECT_NE(text.find(std::string("ConvertFloatAndRF64=") + (i % 2 == 0 ? "true" : "false")), std::string::npos)
            << text;
      }
      // The neighbouring box must not have followed the clicks made on this one.
      EXPECT_FALSE(first.checkbox(WindowSetting::keepText)->isChecked());
    }
    ViewController restarted;
    EXPECT_EQ(restarted.checkbox(WindowSetting::extraFormats)->isChecked(), clicks % 2 == 1);
  }
  // The row is found by the enumerator's value, so the order of kCheckboxSettings has to match the
  // order of WindowSetting. A row moved in one of them alone would hand out another box's choose.
  const CheckboxSetting& row = kCheckboxSettings[static_cast<std::size_t>(WindowSetting::extraFormats)];
  WindowChoices choices;
  // Called without a window, to see the row's effect on plain choices. namesAndText staying
  // dropped shows that the row sets its own field and not a neighbour's.
  row.choose(choices, true);
  EXPECT_EQ(choices.conversion.extraFormats, ExtraFormats::read);
  EXPECT_EQ(choices.conversion.namesAndText, NamesAndText::dropped);
  // The same object is used again: choosing false has to write refused over the earlier read, not
  // just leave the field as it was.
  row.choose(choices, false);
  EXPECT_EQ(choices.conversion.extraFormats, ExtraFormats::refused);
}

TEST(WindowSettings, OutputFormatIsStoredAtOnceAndFlacCollectsFlacFiles) {
  test::ScopedSettings settings;
  test::TempDir dir;
  // The content is not audio at all. What is found in the folder below therefore depends on the
  // names, and the result changes with the chosen format alone.
  for (const char* name : {"a.wav", "b.flac"}) test::writeFile(dir / name, std::string("stand-in"));
  const auto names = [](const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> found;
    for (const auto& file : files) found.push_back(file.filename().string());
    return found;
  };
  {
    ViewController first;
    EXPECT_EQ(first.outputFormat(), OutputFormatChoice::wavAiff);
    // For wavAiff the optional stays empty instead of naming one format; a value appears once FLAC
    // is chosen.
    EXPECT_FALSE(first.choices().conversion.outputFormat.has_value());
    EXPECT_EQ(names(first.collectAudioFiles({dir.path()})), std::vector<std::string>{"a.wav"});
    first.chooseOutputFormat(OutputFormatChoice::flac);
    const auto stored = test::readFile(settings.file());
    EXPECT_NE(std::string(stored.begin(), stored.end()).find("OutputFormat=FLAC"), std::string::npos);
    EXPECT_EQ(first.choices().conversion.outputFormat, SoundFormat::flac);
    // The same folder as before the choice now gives two files, so the controller has to consult
    // its current format on each call.
    EXPECT_EQ(names(first.collectAudioFiles({dir.path()})), (std::vector<std::string>{"a.wav", "b.flac"}));
  }
  ViewController restarted;
  EXPECT_EQ(restarted.outputFormat(), OutputFormatChoice::flac);
  restarted.chooseOutputFormat(OutputFormatChoice::wavAiff);
  // Built while the controller that made the choice is still alive, so going back to wavAiff must
  // also be stored at the moment of choosing, not on destruction.
  ViewController again;
  EXPECT_EQ(again.outputFormat(), OutputFormatChoice::wavAiff);
  EXPECT_FALSE(again.choices().conversion.outputFormat.has_value());
}

// Takes the log through three stages: the exact text of a few entries, the font of each piece of
// text, and the scroll position after appending from the bottom, the top and the middle.
TEST(WindowLog, EveryEntryEndsInALineFeedInTheLogFontAndTheEndStaysInView) {
  test::ScopedSettings settings;
  ViewController controller;
  controller.resize(500, 400);
  controller.show();
  QPlainTextEdit* log = controller.logView();
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_TRUE(log->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(controller.logFont().pointSizeF(), 11.0);
  // Menlo where it is installed, else the desktop's ordinary font, not its fixed-pitch one.
  const QString family = QFontDatabase::hasFamily(QStringLiteral("Menlo"))
                             ? QStringLiteral("Menlo")
                             : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  EXPECT_EQ(controller.logFont().family(), family);

  // One entry of three lines. The U+FE0E after each warning sign asks for its plain text form
  // instead of a coloured emoji, and it must survive in the log unchanged.
  const QString warned = QString::fromUtf8("pad.aif => pad.wav  [mono]\n   \u26A0\uFE0E one\n   \u26A0\uFE0E two");
  controller.appendLog(QStringLiteral("kick.wav => kick.aif  []"));
  controller.appendLog(warned);
  controller.appendLog(QString::fromUtf8("\u2717 x.wav: Not a RIFF file."));
  // Each entry is followed by exactly one line feed, the last one too, while the feeds inside the
  // three-line entry stay as they were.
  EXPECT_EQ(log->toPlainText(), QStringLiteral("kick.wav => kick.aif  []\n") + warned +
                                    QString::fromUtf8("\n\u2717 x.wav: Not a RIFF file.\n"));

  // Goes through the fragments, the runs of equal format within a block, because a single run can
  // carry a font of its own that the widget's font does not reveal. The empty block after the last
  // line feed has no fragments and adds nothing.
  for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QFont font = it.fragment().charFormat().font();
      EXPECT_EQ(font.family(), controller.logFont().family());
      EXPECT_EQ(font.pointSizeF(), 11.0);
    }
  }

  for (int i = 0; i < 200; ++i) controller.appendLog(QStringLiteral("line %1").arg(i));
  QScrollBar* bar = log->verticalScrollBar();
  // Without this the next check would prove nothing: in a log that fits its view, value and
  // maximum are both 0.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The user scrolls up, even selects a line there: the next line brings the
  // end back into view, and the selection stays.
  bar->setValue(0);
  // Block 1 is the second line, "pad.aif => pad.wav  [mono]", far above the end by now.
  QTextCursor selection(log->document()->findBlockByNumber(1));
  selection.select(QTextCursor::LineUnderCursor);
  log->setTextCursor(selection);
  // Setting the cursor can scroll the view by itself, so the bar is put back to the top to make
  // sure the append is what moves it.
  bar->setValue(0);
  controller.appendLog(QStringLiteral("one more"));
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(log->textCursor().selectedText(), selection.selectedText());
  // The last block is the empty one after the final line feed, so the one before it holds "one
  // more". The rectangle is in viewport coordinates, as is the rect it is compared with.
  const QRect lastLine = log->cursorRect(QTextCursor(log->document()->lastBlock().previous()));
  EXPECT_TRUE(log->viewport()->rect().contains(lastLine)) << "the line just added is shown";
  bar->setValue(bar->maximum() / 2);
  controller.appendLog(QStringLiteral("and another"));
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(WindowLog, AppendingLeavesTheUsersSelectionAlone) {
  const struct {
    const char* name;
    int anchor;    // from the start of the text; negative: from its end
    int position;
  } kCases[] = {
      {"a word in the middle", 5, 9},
      {"up to the end", 5, -1},
      {"from the end backwards", -1, 3},
      {"the cursor at the end, nothing selected", -1, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScopedSettings settings;
    ViewController controller;
    controller.show();
    controller.appendLog(QStringLiteral("kick.wav => kick.aif  []"));
    controller.appendLog(QStringLiteral("snare.wav => snare.aif  []"));
    QPlainTextEdit* log = controller.logView();
    // characterCount() also counts the document's closing block separator, so the last valid
    // cursor position is one less. The two entries make 25 and 27 characters with their line
    // feeds: the count is 53 and the end is 52.
    const int end = log->document()->characterCount() - 1;
    QTextCursor selection(log->document());
    selection.setPosition(c.anchor < 0 ? end : c.anchor);
    // The first setPosition moves anchor and position together, this one the position alone. The
    // case 5 to 9 thus selects "wav " in the first line, and -1 to 3 selects backwards from 52 to
    // 3.
    selection.setPosition(c.position < 0 ? end : c.position, QTextCursor::KeepAnchor);
    log->setTextCursor(selection);
    // Plain numbers: a cursor on the document would move with the insertion.
    const int anchor = selection.anchor();
    const int position = selection.position();
    const QString selected = log->textCursor().selectedText();

    controller.appendLog(QStringLiteral("hat.wav => hat.aif  []"));
    // Anchor and position are compared apart, because the same text selected in the other
    // direction would pass a check of the text alone. A cursor at 52 must stay there although new
    // text is inserted at that very place.
    EXPECT_EQ(log->textCursor().anchor(), anchor);
    EXPECT_EQ(log->textCursor().position(), position);
    EXPECT_EQ(log->textCursor().selectedText(), selected);
  }
}

TEST(WindowLog, LongLinesWrapAtTheViewsWidth) {
  test::ScopedSettings settings;
  ViewController controller;
  // Tall enough that the log shows both lines beside four check boxes.
  controller.resize(400, 440);
  controller.show();
  QPlainTextEdit* log = controller.logView();
  EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
  const QString warning = QString::fromUtf8(
      "   \u26A0\uFE0E AIFF supports only 2 loops (sustain/release) \u2013 loop 3 and above are kept as markers only.");
  // 120 letters without a space: wrapping at words alone could not break this name, so it also
  // needs breaks inside a word.
  const QString longName = QString(120, QLatin1Char('x')) + QStringLiteral(".wav => x.aif  []");
  controller.appendLog(QStringLiteral("pad.wav => pad.aif  []\n") + warning);
  controller.appendLog(longName);
  // Lets pending resize and layout events run before the line counts are read.
  QCoreApplication::processEvents();
  // Starts at the second block, since the short first line may fit without wrapping. The empty
  // block at the end is passed over.
  for (QTextBlock block = log->document()->findBlockByNumber(1); block.isValid(); block = block.next()) {
    if (block.text().isEmpty()) continue;
    EXPECT_GT(block.layout()->lineCount(), 1) << block.text().toStdString();
  }
  EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
  // Wrapping is a matter of display: no line feed may get into the text itself, or copied log
  // lines would be broken.
  EXPECT_EQ(log->toPlainText(), QStringLiteral("pad.wav => pad.aif  []\n") + warning + u'\n' + longName + u'\n');
}

TEST(WindowStatus, ALongFileNameIsShortenedInTheMiddle) {
  test::ScopedSettings settings;
  ViewController controller;
  controller.resize(360, 400);
  controller.show();
  // The cast gives null if the label is of another class, and the assertion then ends the test
  // before the pointer is used.
  auto* status = qobject_cast<ElidingLabel*>(controller.statusLabel());
  ASSERT_NE(status, nullptr);
  const QString text = QString::fromUtf8("Converting Strings Ensemble Legato Sustain Forte Mic Close C3 take 12.wav \u2026");
  status->setText(text);
  QCoreApplication::processEvents();
  const QString shown = status->shownText();
  // text() keeps the full string; what is shortened is the shown text, which the checks below hold
  // to both its ends and to the label's width.
  EXPECT_EQ(status->text(), text);
  EXPECT_NE(shown, text);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Converting Str"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("12.wav \u2026"))) << shown.toStdString();
  EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
  // Pointing at it shows the whole text.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), status->mapToGlobal(QPoint(5, 5)));
  // sendEvent delivers the event before it returns, so the tooltip's text can be read on the next
  // line.
  QCoreApplication::sendEvent(status, &help);
  EXPECT_EQ(QToolTip::text(), text);
  QToolTip::hideText();
  // A name that fits is shown whole.
  status->setText(QStringLiteral("Ready."));
  EXPECT_EQ(status->shownText(), QStringLiteral("Ready."));
}

}  // namespace
}  // namespace korvalt
