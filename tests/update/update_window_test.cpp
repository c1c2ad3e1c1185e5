/*
 * Drives the update window through its controller and checks what a user sees and can do in it:
 * frames, fonts, texts, default button, keys, links and translation. Apart from the layout test
 * and the direct test of openLink, the tests begin with startedController, which supplies a
 * program name and version, then show a result and read the controller's public widgets. A
 * LinkRecorder created before a click or key press lists the opened addresses, and the tests
 * compare that list exactly, order and repeats included. The last test changes the process-wide
 * language and must put it back, since the other tests expect the English texts.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "update/novelo_window_controller.h"
#include "update/spinning_wheel.h"
#include "text/texts.h"
#include "widgets/eliding_label.h"
#include "tests/update/update_test_support.h"
#include "tests/update/update_window_layout.h"

namespace korvalt {
namespace {

// The expected texts are written out here and compared as whole strings, so a changed word, line
// break or full stop in the window makes a row fail.
const QString kWaitingNotes = QStringLiteral(
    "Please wait a moment. Information on any available updates is currently being downloaded...\n\n"
    "You need an active internet connection for this to work.");
const QString kFailureHeadline =
    QStringLiteral("There is currently no newer version or the service is not available.");
// The notes repeat the headline as their first line. Building them from kFailureHeadline relies on
// that constant being defined above, as constants of one source file are initialised in the order
// they stand.
const QString kFailureNotes = kFailureHeadline + QStringLiteral("\nYou need an active internet connection for this to work.");
// The 1.2 is the version startedController passes, without the blanks around it; the two must
// change together.
const QString kUpToDateHeadline = QStringLiteral("You are using the latest version 1.2.");
const QString kUpToDateNotes =
    kUpToDateHeadline +
    QStringLiteral("\nThanks for checking, but unfortunately there is no newer version yet.\n"
                   "If you encounter any problems with the current version, please send me an email with some details.");

// A controller whose check was started for "Korvalt" 1.2; the address is one
// that is never fetched, so nothing goes to the network.
std::unique_ptr<NoveloWindowController> startedController() {
  auto controller = std::make_unique<NoveloWindowController>(makeUpdateWindow());
  // The blanks and the line break around name and version must not reach the window: " Korvalt\n"
  // and " 1.2 " have to show up as "Korvalt" and "1.2" in the expected headlines.
  controller->startUpdateCheck(QStringLiteral(" Korvalt\n"), QStringLiteral(" 1.2 "), QStringLiteral("ftp://host/file"),
                               0, QString());
  return controller;
}

// No check is started and no result is shown here, so the frames, fonts and button titles tested
// are those the window has from its creation.
TEST(UpdateWindow, IsAFixedWindowWithTheControlsInPlace) {
  NoveloWindowController controller(makeUpdateWindow());
  QDialog* window = controller.window();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Software Update"));
  EXPECT_EQ(window->size(), QSize(620, 310));
  // Equal minimum and maximum sizes are what keep the user and the texts from resizing the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  // Closing must merely hide the dialog. Other tests ask window()->isVisible() after closing it,
  // which would read a deleted object if Qt destroyed the dialog on close.
  EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

  // Frames measured from the top-left corner of the 620 × 310 content area,
  // as drawn in points, one point a pixel; they stay whatever the texts.
  for (const auto& f : test::updateWindowFrames(controller)) {
    // geometry() is relative to the parent widget, so the frames match only while the controls
    // share the content area's origin. As a check of the numbers, the download button starts at
    // 444 and is 156 wide, so it ends at 600 and leaves 20 of the 620 pixels free.
    EXPECT_EQ(f.control->geometry(), f.frame) << f.control->metaObject()->className();
  }
  // The texts in the system font at 14 and 12 of those points, bold where the frame says.
  EXPECT_EQ(controller.lblInfoBoldLine->font().pixelSize(), 14);
  EXPECT_TRUE(controller.lblInfoBoldLine->font().bold());
  // pixelSize() is -1 for a font whose size was set in points, so these checks also demand sizes
  // given in pixels, which do not change with the screen's resolution.
  EXPECT_EQ(controller.lblInfoWithVersionNumbers->font().pixelSize(), 12);
  EXPECT_FALSE(controller.lblInfoWithVersionNumbers->font().bold());
  EXPECT_EQ(controller.lblReleaseNotes->font().pixelSize(), 12);
  EXPECT_TRUE(controller.lblReleaseNotes->font().bold());
  EXPECT_EQ(controller.txtDisplayReleaseNotes->font().pixelSize(), 12);
  // One line each, shortened at the end; the version text wraps.
  EXPECT_FALSE(controller.lblInfoBoldLine->hasHeightForWidth());
  // A label that wraps reports a height that depends on its width; false here means the heading
  // keeps to one line.
  EXPECT_FALSE(controller.lblReleaseNotes->hasHeightForWidth());
  EXPECT_TRUE(controller.lblInfoWithVersionNumbers->wordWrap());
  // Direct children only, because widgets inside the scroll area have coordinates of their own
  // parent and could not be compared with the content area. The loop also reaches controls that
  // updateWindowFrames does not list.
  for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(QRect(0, 0, 620, 310).contains(control->geometry())) << control->metaObject()->className();
    // A child that was turned into a window of its own would return itself here.
    EXPECT_EQ(control->window(), window);
  }
  EXPECT_EQ(controller.btnGotoProductWebsite->text(), QStringLiteral("Visit Product Website"));
  EXPECT_EQ(controller.btnDownloadUpdate->text(), QStringLiteral("Download Update"));
  EXPECT_TRUE(controller.txtDisplayReleaseNotes->isReadOnly());
  // Selectable and copyable, but no blinking cursor in read-only notes.
  EXPECT_TRUE(controller.txtDisplayReleaseNotes->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(controller.txtDisplayReleaseNotes->cursorWidth(), 0);
  // Plain text is set explicitly because a QLabel otherwise guesses, and would render a version or
  // program name containing tags as markup.
  EXPECT_EQ(controller.lblInfoBoldLine->textFormat(), Qt::PlainText);
  EXPECT_EQ(controller.lblInfoWithVersionNumbers->textFormat(), Qt::PlainText);
}

// The button expected to be the dialog's default, the one Return presses. The product page button
// has no value here, as it is expected never to be the default.
enum class Default { none, askMeLater, download };
// What Return is expected to do; opening the download leaves the window open.
enum class OnReturn { nothing, closes, opensDownload };

// One row of the state table: the first four fields are the input, the rest what the window must
// show. Rows are filled by position, and neighbouring QString fields would swap without a compiler
// error, so a new field needs its place in each row.
struct StateCase {
  const char* name;
  bool waiting;  // only the waiting state, no result
  NoveloErgebnis result;
  int status;
  // In order: lblInfoBoldLine, lblInfoWithVersionNumbers, lblReleaseNotes, the notes field and the
  // title of btnAskMeLater.
  QString bold, versionLine, notesHeading, notes, askTitle;
  Default defaultButton;
  bool siteEnabled;
  QString siteTip;
  bool downloadEnabled;
  QString downloadTip;
  OnReturn onReturn;
};

// The rows fix how result and status combine. A newer version is announced even with status 404,
// while an up-to-date answer counts only with 200 and turns into the failure texts with 404. An
// empty result is a failure even with 200.
TEST(UpdateWindow, ShowsEachStateWithItsTextsAndButtons) {
  const QString site = QStringLiteral("https://www.korvalt.example/korvalt");
  const QString download = QStringLiteral("https://www.korvalt.example/downloads/Korvalt-2.0.dmg");
  // Links are trimmed but the notes are not: "Loops kept\n\n" keeps its two line breaks, and the
  // link block adds two more before "Product Website: ". Without usable links those two added
  // breaks remain, so "Notes" becomes "Notes\n\n".
  const StateCase cases[] = {
      {"waiting", true, {}, 0, QStringLiteral("Please wait a moment."), QString(), QString(), kWaitingNotes,
       QStringLiteral("Close"), Default::none, false, QString(), false, QString(), OnReturn::nothing},
      {"newer version with both links, blanks and line breaks around them",
       false,
       {true, true, u"2.0", u"Korvalt 2.0\nLoops kept\n\n", u"\n " + download.toStdU16String() + u"\t",
        u"  " + site.toStdU16String() + u"\r\n"},
       200, QStringLiteral("A new version of Korvalt is available!"),
       QStringLiteral("Korvalt 2.0 is now available - you have 1.2. Would you like to download it now?"),
       QStringLiteral("Release Notes:"),
       QStringLiteral("Korvalt 2.0\nLoops kept\n\n\n\nProduct Website: ") + site + QStringLiteral("\nDownload URL: ") +
           download + u'\n',
       QStringLiteral("Ask Me Later"), Default::download, true, QStringLiteral("Visit ") + site, true,
       QStringLiteral("Download ") + download, OnReturn::opensDownload},
      {"newer version without links, from a 404 answer", false, {true, true, u"2.0", u"Notes", u" ", u""}, 404,
       QStringLiteral("A new version of Korvalt is available!"),
       QStringLiteral("Korvalt 2.0 is now available - you have 1.2. Would you like to download it now?"),
       QStringLiteral("Release Notes:"), QStringLiteral("Notes\n\n"), QStringLiteral("Ask Me Later"), Default::none,
       false, QString(), false, QString(), OnReturn::nothing},
      {"up to date with a product page", false, {false, true, u"", u"", u"", site.toStdU16String()}, 200,
       kUpToDateHeadline, QString(), QString(), kUpToDateNotes, QStringLiteral("Close"), Default::askMeLater, true,
       QStringLiteral("Visit ") + site, false, QString(), OnReturn::closes},
      {"up to date without a product page", false, {false, true, u"", u"", u"", u""}, 200, kUpToDateHeadline,
       QString(), QString(), kUpToDateNotes, QStringLiteral("Close"), Default::askMeLater, false, QString(), false,
       QString(), OnReturn::closes},
      {"a valid file with an error status", false, {false, true, u"", u"", u"", site.toStdU16String()}, 404,
       kFailureHeadline, QString(), QString(), kFailureNotes, QStringLiteral("Close"), Default::askMeLater, false,
       QString(), false, QString(), OnReturn::closes},
      {"status 200 without a section for this program", false, {}, 200, kFailureHeadline, QString(), QString(),
       kFailureNotes, QStringLiteral("Close"), Default::askMeLater, false, QString(), false, QString(),
       OnReturn::closes},
      {"no answer at all", false, {}, 0, kFailureHeadline, QString(), QString(), kFailureNotes,
       QStringLiteral("Close"), Default::askMeLater, false, QString(), false, QString(), OnReturn::closes},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A recorder and controller per row, so that neither an opened link nor a button state carries
    // over to the next row.
    test::LinkRecorder links;
    auto controller = startedController();
    controller->showLoadingState();
    // The waiting row stops at the loading state; its result and status are not used.
    if (!c.waiting) controller->showResult(c.result, c.status);

    EXPECT_EQ(controller->lblInfoBoldLine->text(), c.bold);
    EXPECT_EQ(controller->lblInfoWithVersionNumbers->text(), c.versionLine);
    EXPECT_EQ(controller->lblReleaseNotes->text(), c.notesHeading);
    EXPECT_EQ(controller->txtDisplayReleaseNotes->toPlainText(), c.notes);
    EXPECT_EQ(controller->btnAskMeLater->text(), c.askTitle);
    EXPECT_EQ(controller->btnAskMeLater->isDefault(), c.defaultButton == Default::askMeLater);
    EXPECT_FALSE(controller->btnGotoProductWebsite->isDefault());
    EXPECT_EQ(controller->btnDownloadUpdate->isDefault(), c.defaultButton == Default::download);
    // Escape does not close the window, so this button has to stay usable in all states.
    EXPECT_TRUE(controller->btnAskMeLater->isEnabled());
    EXPECT_EQ(controller->btnGotoProductWebsite->isEnabled(), c.siteEnabled);
    EXPECT_EQ(controller->btnGotoProductWebsite->toolTip(), c.siteTip);
    EXPECT_EQ(controller->btnDownloadUpdate->isEnabled(), c.downloadEnabled);
    EXPECT_EQ(controller->btnDownloadUpdate->toolTip(), c.downloadTip);
    // Spinning and visibility are checked apart: a hidden wheel that still turns would fail too.
    EXPECT_EQ(controller->progressWheel1->isSpinning(), c.waiting);
    EXPECT_EQ(controller->progressWheel1->isVisible(), c.waiting);

    // The key goes to the dialog and not to a button, so what happens is decided by the default
    // button. It comes after the checks above because it may close the window.
    QTest::keyClick(controller->window(), Qt::Key_Return);
    EXPECT_EQ(controller->window()->isVisible(), c.onReturn != OnReturn::closes);
    // The list must hold the download exactly once, or nothing; a second opening by the same key
    // press would fail.
    EXPECT_EQ(links.opened, c.onReturn == OnReturn::opensDownload ? QList<QUrl>{QUrl(download)} : QList<QUrl>{});
  }
}

// A QDialog rejects and hides itself on Escape unless it is told otherwise; this test holds the
// window to ignoring the key.
TEST(UpdateWindow, EscapeLeavesTheWindowOpenInEveryState) {
  for (const test::UpdateState& s : test::everyUpdateState()) {
    SCOPED_TRACE(s.name);
    test::LinkRecorder links;
    auto controller = startedController();
    test::showState(*controller, s);
    // ASSERT leaves the whole test, remaining states included, if the window does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    // A key press reaches the focused child first and climbs to the dialog if the child ignores
    // it, so the notes and a button are tried as well as the window. The casts give the list one
    // element type.
    for (QWidget* target : {static_cast<QWidget*>(controller->window()),
                            static_cast<QWidget*>(controller->txtDisplayReleaseNotes),
                            static_cast<QWidget*>(controller->btnAskMeLater)}) {
      QTest::keyClick(target, Qt::Key_Escape);
      EXPECT_TRUE(controller->window()->isVisible()) << target->metaObject()->className();
    }
    // Escape must not end a running check either: the wheel turns on in the waiting state.
    EXPECT_EQ(controller->progressWheel1->isSpinning(), s.waiting);
    // The Close button still closes it.
    controller->btnAskMeLater->click();
    EXPECT_FALSE(controller->window()->isVisible());
  }
}

// The result is shown without the loading state before it, so the buttons must not depend on that
// call.
TEST(UpdateWindow, LinkButtonsOpenTheTrimmedLinksAndKeepTheWindowOpen) {
  test::LinkRecorder links;
  auto controller = startedController();
  // The result names the download before the product page, while the clicks go to the page first.
  // The expected order therefore also shows that the two buttons have not swapped their links.
  controller->showResult({true, true, u"2.0", u"", u" https://d.example/k.dmg\n", u"\nhttps://p.example/k "}, 200);
  controller->btnGotoProductWebsite->click();
  controller->btnDownloadUpdate->click();
  EXPECT_EQ(links.opened,
            (QList<QUrl>{QUrl(QStringLiteral("https://p.example/k")), QUrl(QStringLiteral("https://d.example/k.dmg"))}));
  EXPECT_TRUE(controller->window()->isVisible());
  controller->btnAskMeLater->click();
  EXPECT_FALSE(controller->window()->isVisible());
}

TEST(UpdateWindow, OpensOnlyWebLinks) {
  struct Case {
    QString link;
    QString opened;  // empty: nothing is opened
  };
  const Case cases[] = {
      {QStringLiteral("https://www.korvalt.example/downloads/k.dmg"),
       QStringLiteral("https://www.korvalt.example/downloads/k.dmg")},
      {QStringLiteral(" \nHTTP://www.korvalt.example/\t"), QStringLiteral("http://www.korvalt.example/")},
      {QStringLiteral("file:///etc/passwd"), QString()},
      {QStringLiteral("ftp://www.korvalt.example/k.dmg"), QString()},
      {QStringLiteral("mailto:maker@korvalt.example"), QString()},
      {QStringLiteral("javascript:alert(1)"), QString()},
      {QStringLiteral("smb://host/share/installer"), QString()},
      {QStringLiteral("data:text/html,hello"), QString()},
      {QStringLiteral("https://"), QString()},
      {QStringLiteral("https://www.korvalt.example/a b"), QString()},  // not a valid address
      {QStringLiteral("www.korvalt.example"), QString()},
      {QStringLiteral("https://user:pw@www.korvalt.example/k.dmg"), QString()},
      {QStringLiteral("https://maker@www.korvalt.example/k.dmg"), QString()},
      {QStringLiteral("https://:@www.korvalt.example/k.dmg"), QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    test::LinkRecorder links;
    openLink(c.link);
    // An empty expectation has to become an empty list; a list holding one empty QUrl would not
    // equal it.
    EXPECT_EQ(links.opened, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(c.opened)}) << c.link.toStdString();
  }
}

// The links a version file may carry that openLink refuses.
const char* const kRefusedLinks[] = {
    "javascript:alert(1)",
    "file:///usr/bin/xterm",
    "data:text/html,<script>alert(1)</script>",
    "smb://host/share/installer.exe",
    "ftp://www.korvalt.example/k.dmg",
    "https://",
    "https://www.korvalt.example/a b",
    "https://user:pw@www.korvalt.example/k.dmg",
    "https://maker@www.korvalt.example/k.dmg",
};

// Puts each refused link in the download place, the page place and both of a newer version, and in
// the page place of an up-to-date answer. Nine links in four cases make 36 windows.
TEST(UpdateWindow, OffersALinkButtonOnlyForALinkThatOpens) {
  const std::u16string good = u"https://www.korvalt.example/k";
  for (const char* refused : kRefusedLinks) {
    SCOPED_TRACE(refused);
    const std::u16string bad = QString::fromUtf8(refused).toStdU16String();
    struct Case {
      const char* name;
      NoveloErgebnis result;
      bool siteOpens, downloadOpens;
    };
    // The good link in the other place shows that a refused link disables its own button and not
    // its neighbour.
    const Case cases[] = {
        {"newer version, refused download", {true, true, u"2.0", u"", bad, good}, true, false},
        {"newer version, refused page", {true, true, u"2.0", u"", good, bad}, false, true},
        {"newer version, both refused", {true, true, u"2.0", u"", bad, bad}, false, false},
        {"up to date, refused page", {false, true, u"", u"", u"", bad}, false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      test::LinkRecorder links;
      auto controller = startedController();
      controller->showLoadingState();
      controller->showResult(c.result, 200);
      EXPECT_EQ(controller->btnGotoProductWebsite->isEnabled(), c.siteOpens);
      EXPECT_EQ(controller->btnDownloadUpdate->isEnabled(), c.downloadOpens);
      // Return opens a download only when there is one to open.
      EXPECT_EQ(controller->btnDownloadUpdate->isDefault(), c.downloadOpens);
      // click() does nothing on a disabled button, so both buttons can be clicked in every case
      // without asking first. Return comes last because it closes the window in the up-to-date
      // case.
      controller->btnGotoProductWebsite->click();
      controller->btnDownloadUpdate->click();
      QTest::keyClick(controller->window(), Qt::Key_Return);
      // Each offered button opened the good link once, Return the download once more.
      const QUrl goodUrl(QString::fromStdU16String(good));
      QList<QUrl> expected;
      if (c.siteOpens) expected << goodUrl;
      // With the page refused, the list is the good link twice, from click and Return; with the
      // download refused, it is once, from the page button.
      if (c.downloadOpens) expected << goodUrl << goodUrl;
      EXPECT_EQ(links.opened, expected);
      // With no download to open, Return does nothing in the newer-version state and closes otherwise.
      EXPECT_EQ(controller->window()->isVisible(), c.result.neueVersionVorhanden);
    }
  }
}

TEST(UpdateWindow, ShowsLinksThatLookLikeMarkupAsText) {
  auto controller = startedController();
  const std::u16string link = u"https://p.example/<b>x</b>";
  controller->showResult({true, true, u"<i>2.0</i>", u"", u"", link}, 200);
  // text() returns the same string whatever the format, so this shows that the version was not
  // altered; the format check after it shows that the tags are displayed and not applied.
  EXPECT_EQ(controller->lblInfoWithVersionNumbers->text(),
            QStringLiteral("Korvalt <i>2.0</i> is now available - you have 1.2. Would you like to download it now?"));
  EXPECT_EQ(controller->lblInfoWithVersionNumbers->textFormat(), Qt::PlainText);
  // Markup in a tooltip is shown escaped, so the text reads as written.
  EXPECT_TRUE(controller->btnGotoProductWebsite->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
}

// The catalog folder, the LANGUAGE variable and the locale belong to the whole process. The checks
// are EXPECT and not ASSERT, so a failed one still reaches the lines that restore them.
TEST(UpdateWindow, TextsComeFromTheUpdateWindowCatalog) {
  bindTextDomains(UPDATE_TEST_LOCALEDIR);
  setenv("LANGUAGE", "de", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  {
    // The inner block destroys the window before the language is switched back, so it lives
    // entirely under the German texts.
    auto controller = startedController();
    controller->showResult({true, true, u"2.0", u"", u"", u"https://p.example/k"}, 200);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Softwareaktualisierung"));
    // The translation reorders the numbered placeholders.
    EXPECT_EQ(controller->lblInfoWithVersionNumbers->text(),
              QStringLiteral("Sie haben 1.2 – Korvalt 2.0 ist jetzt verfügbar."));
    EXPECT_EQ(controller->btnGotoProductWebsite->toolTip(), QStringLiteral("https://p.example/k besuchen"));
    EXPECT_EQ(controller->btnAskMeLater->text(), QStringLiteral("Ask Me Later"));  // no translation: the key
  }
  // Undone for the tests that run later in this process, which compare English texts.
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  bindTextDomains(defaultLocaleDir());
}

}  // namespace
}  // namespace korvalt
