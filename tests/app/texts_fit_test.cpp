// Every text of every state of the main window and of the update window is
// shown within its control: no label's text is wider or taller than its
// label, no button's title wider than its button, in English and German (and,
// run again with QT_SCALE_FACTOR=2 on a 1280 × 800 screen, at scale 2). The
// main window shows every text whole; the update window keeps its frames, and
// what is too long for a single line there is shortened with an ellipsis.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/app/app_test_support.h"
#include "widgets/eliding_button.h"
#include "widgets/eliding_label.h"
#include "app/main_window.h"
#include "update/novelo_window_controller.h"
#include "tests/update/update_window_layout.h"
#include "text/texts.h"

namespace korvalt {
namespace {

using test::waitUntil;

// A file name too long for any status line: it may be shortened, in the middle.
const std::string kLongName = "Strings Ensemble Legato Sustain Forte Close Mic Room Tone C3 take 12 of 40.wav";

std::string describe(const QWidget* widget, const QString& text) {
  return std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

void expectLabelFits(const QLabel* label, bool mayShorten) {
  const QString text = label->text();
  if (text.isEmpty() || !label->isVisible()) return;
  SCOPED_TRACE(describe(label, text));
  const QRect area = label->contentsRect();
  const QFontMetrics metrics = label->fontMetrics();
  if (const auto* eliding = qobject_cast<const ElidingLabel*>(label)) {
    const QString shown = eliding->shownText();
    if (!mayShorten) {
      QString whole = text;
      EXPECT_EQ(QString(shown).replace(u'\n', u' '), whole.replace(u'\n', u' ')) << "shortened";
    }
    const QStringList lines = shown.split(u'\n');
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), area.width()) << line.toStdString();
    EXPECT_LE(static_cast<int>(lines.size()) * metrics.lineSpacing(), area.height());
    return;
  }
  const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed = metrics.boundingRect(QRect(area.left(), area.top(), area.width(), 100000), flags, text);
  EXPECT_LE(needed.width(), area.width());
  EXPECT_LE(needed.height(), area.height());
}

void expectButtonFits(const QAbstractButton* button) {
  if (button->text().isEmpty() || !button->isVisible()) return;
  SCOPED_TRACE(describe(button, button->text()));
  if (const auto* eliding = qobject_cast<const ElidingButton*>(button)) {
    const QString shown = eliding->shownText();
    EXPECT_LE(eliding->fontMetrics().horizontalAdvance(shown), eliding->titleWidth());
    if (shown != button->text()) {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    return;
  }
  // The style's size for the title, its margins and the check box's box.
  EXPECT_LE(button->sizeHint().width(), button->width());
  EXPECT_LE(button->sizeHint().height(), button->height());
}

// mayShorten: the one label that may shorten its text, or every single-line
// label of the window when allSingleLines.
void expectTextsFit(const QWidget* window, const char* state, const QLabel* mayShorten = nullptr,
                    bool allSingleLines = false) {
  SCOPED_TRACE(state);
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    expectLabelFits(label, label == mayShorten || (allSingleLines && qobject_cast<const ElidingLabel*>(label)));
  }
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) expectButtonFits(button);
}

// The process in one language with the catalogs the program finds, and back.
class TextsFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bindTextDomains(defaultLocaleDir());
    // A change of locale drops the texts gettext looked up before.
    std::setlocale(LC_ALL, "C");
    setenv("LANGUAGE", GetParam(), 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  void TearDown() override {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
  }
  test::ScopedSettings settings_;
};

TEST_P(TextsFit, InEveryStateOfTheMainWindow) {
  test::TempDir dir;
  test::FakeConverter fake;
  for (const std::string& name : {std::string("kick.wav"), kLongName}) test::writeFile(dir / name, std::string("x"));
  auto window = std::make_unique<MainWindow>(nullptr, fake.function());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ViewController* controller = window->viewController();
  expectTextsFit(window.get(), "empty");

  fake.hold(kLongName);
  controller->processURLs({dir.path()});
  ASSERT_TRUE(waitUntil([&] { return fake.started(kLongName) && controller->progressValue() > 0.6; }));
  QCoreApplication::processEvents();
  expectTextsFit(window.get(), "converting a file with a long name", controller->statusLabel());

  fake.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return controller->totalFiles() == 0; }));
  controller->appendLog(QString::fromUtf8("pad.wav => pad.aif  [24-bit]\n   \u26A0\uFE0E ") +
                        QString::fromStdString(tr("AIFF supports only 2 loops (sustain/release) – loop 3 and above "
                                                  "are kept as markers only.")));
  expectTextsFit(window.get(), "done, with warnings");
  window.reset();
}

TEST_P(TextsFit, InEveryStateOfTheUpdateWindow) {
  NoveloWindowController controller(makeUpdateWindow());
  // An address that is never fetched: the check fails at once.
  controller.startUpdateCheck(QStringLiteral("Korvalt"), QStringLiteral("1.0.0"),
                              QStringLiteral("ftp://www.korvalt.example/resources/downloadversion.txt"), 0, QString());
  QDialog* window = controller.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (const test::UpdateState& s : test::everyUpdateState()) {
    test::showState(controller, s);
    QCoreApplication::processEvents();
    SCOPED_TRACE(s.name);
    // The frames stay the same in every state, language and scale.
    EXPECT_EQ(window->size(), QSize(620, 310));
    for (const auto& f : test::updateWindowFrames(controller)) {
      EXPECT_EQ(f.control->geometry(), f.frame) << f.control->metaObject()->className();
    }
    expectTextsFit(window, s.name, nullptr, true);
  }
  window->hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsFit, ::testing::Values("en", "de"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

}  // namespace
}  // namespace korvalt
