// The desktop program and the update window under a German locale, headless,
// with the catalogs the program finds itself.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <clocale>
#include <cstdlib>

#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "app/main_window.h"
#include "update/novelo_window_controller.h"
#include "widgets/eliding_label.h"
#include "tests/support/temp_dir.h"
#include "text/texts.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

using test::Bytes;
using test::waitUntil;

// Separators are skipped because they carry no text, so the expected lists name only the visible
// entries, in menu order. The "&" of each mnemonic stays in the text, so the comparisons also
// check which letter a translation underlines.
QStringList titles(const QList<QAction*>& actions) {
  QStringList out;
  for (const QAction* action : actions) {
    if (!action->isSeparator()) out << action->text();
  }
  return out;
}

// Locale and environment belong to the whole process, so the fixture sets them before a window is
// built and puts them back afterwards. A window built before SetUp would take its texts from the
// wrong language.
class GermanWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // LANGUAGE is set before the locale because gettext ignores it under the plain C locale, and
    // the change to C.UTF-8 makes it look texts up afresh.
    bindTextDomains(defaultLocaleDir());
    setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  void TearDown() override {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
  }

 private:
  // As a member it exists before SetUp and outlives TearDown, so it spans every window a test
  // creates.
  test::ScopedSettings settings_;
};

TEST_F(GermanWindow, MenusControlsAndLogOfTheMainWindow) {
  MainWindow window(nullptr);
  const QList<QAction*> menus = window.menuBar()->actions();
  // An assertion, not an expectation, since the lines below index both menus.
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("&Datei"));
  EXPECT_EQ(titles(menus[0]->menu()->actions()), (QStringList{QString::fromUtf8("Ö&ffnen…"), "&Anhalten", QString::fromUtf8("&Schleifen zeigen…"), "Ausgabefor&mat", "&Beenden"}));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("&Hilfe"));
  EXPECT_EQ(titles(menus[1]->menu()->actions()),
            (QStringList{QString::fromUtf8("Nach &Updates suchen…"), QString::fromUtf8("Ü&ber Korvalt")}));

  ViewController* controller = window.viewController();
  EXPECT_EQ(controller->checkbox(WindowSetting::subfolder)->text(),
            QStringLiteral("Konvertierte Dateien in einem &Unterordner speichern (AIFF oder WAV)"));
  EXPECT_EQ(controller->checkbox(WindowSetting::overwrite)->text(), QString::fromUtf8("Vorhandene Dateien über&schreiben"));
  EXPECT_EQ(controller->stopButton()->text(), QStringLiteral("&Anhalten"));
  EXPECT_EQ(controller->statusLabel()->text(), QStringLiteral("Bereit."));

  // A mono WAV with one backward loop, through the real engine.
  test::TempDir dir;
  // 2000 zero bytes are 1000 frames of 16-bit mono, so the loop from 100 to 199 lies within the
  // data.
  const Bytes samples(2000, 0);
  test::writeFile(dir / "pad.wav", test::ChunkFile::wav()
                                       .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                                       .chunk("data", samples)
                                       .chunk("smpl", test::smplData(60, 0, {{.type = 2, .start = 100, .end = 199}}))
                                       .build());
  controller->processURLs({dir.path()});
  // Waits for the first word only: a wrong count or plural then fails in the comparison below,
  // which shows both texts, instead of running into the time limit.
  ASSERT_TRUE(waitUntil([&] { return controller->statusLabel()->text().startsWith(QStringLiteral("Fertig")); }));
  EXPECT_EQ(controller->statusLabel()->text(), QString::fromUtf8("Fertig – 1 Datei verarbeitet."));
  // The single loop accounts for both markers, its start and its end. U+FE0E after the warning
  // sign asks for its plain text form and is part of the expected log.
  EXPECT_EQ(controller->logView()->toPlainText(),
            QString::fromUtf8("pad.wav => pad.aif  [16 Bit, Mono, 44100 Hz, Grundton 60, 1 Schleife, 2 Marker]\n"
                              "   \u26A0\uFE0E Schleife 1: AIFF kennt keine Rückwärtsschleifen – in eine "
                              "Vorwärtsschleife umgewandelt.\n"));

  // Nothing is waited for here, so the message must be in the log by the time the call returns.
  controller->processURLs({dir / "nothing-here"});
  EXPECT_TRUE(controller->logView()->toPlainText().endsWith(QStringLiteral("Keine WAV- oder AIFF-Dateien gefunden.\n")));
}

TEST_F(GermanWindow, UpdateWindowWhileWaitingAndWithoutNews) {
  NoveloWindowController controller(makeUpdateWindow());
  controller.showLoadingState();
  EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Softwareaktualisierung"));
  EXPECT_EQ(controller.lblInfoBoldLine->text(), QStringLiteral("Bitte warten Sie einen Moment."));
  EXPECT_EQ(controller.btnAskMeLater->text(), QString::fromUtf8("Schließen"));
  EXPECT_EQ(controller.btnGotoProductWebsite->text(), QStringLiteral("Produktwebsite besuchen"));
  EXPECT_EQ(controller.btnDownloadUpdate->text(), QStringLiteral("Update herunterladen"));
  EXPECT_EQ(controller.txtDisplayReleaseNotes->toPlainText(),
            QString::fromUtf8("Bitte warten Sie einen Moment. Informationen zu verfügbaren Updates werden gerade "
                              "heruntergeladen...\n\nDafür ist eine aktive Internetverbindung nötig."));

  // A default result with 0 stands for no news; one sentence covers both a current version and an
  // unreachable service.
  controller.showResult(NoveloErgebnis{}, 0);
  EXPECT_EQ(controller.lblInfoBoldLine->text(),
            QStringLiteral("Zurzeit gibt es keine neuere Version, oder der Dienst ist nicht erreichbar."));
  controller.window()->close();
}

}  // namespace
}  // namespace korvalt

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so this comes first. A platform
  // already set in the environment is kept, while an unset or empty one becomes offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // Created after GoogleTest has taken its own flags out of argv, and before any test runs,
  // because widgets cannot exist without it.
  QApplication app(argc, argv);
  // Settings under the program's own name, as the program keeps them.
  QApplication::setOrganizationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationName(QStringLiteral("Korvalt"));
  return RUN_ALL_TESTS();
}
