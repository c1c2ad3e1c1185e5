// Renders every state of the main window and of the update window into PNG
// files, in the language and at the scale of the environment, so that all of
// them can be looked at in a minute. Run by screenshots/run (make screenshots).
//
//   korvalt_screenshots OUTDIR

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/loop_window.h"
#include "app/main_window.h"
#include "app/view_controller.h"
#include "batch/report_line.h"
#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "text/texts.h"
#include "update/novelo_window_controller.h"

namespace {

namespace fs = std::filesystem;
namespace t = korvalt::test;
using korvalt::test::Bytes;
using korvalt::test::ChunkFile;
using korvalt::test::waitUntil;

// Grabs the window as it stands into folder/name.png and prints the path. A picture that cannot be
// written ends the whole run with exit code 1, so a caller never carries on with a gap in the set.
// The folder must exist already: QPixmap::save creates none.
void save(QWidget* window, const QString& folder, const QString& name) {
  // Lets the window system map the window and the widgets paint.
  QCoreApplication::processEvents();
  // Events that arrive during this pause, such as a late expose or resize, are handled by the
  // second processEvents; without it the grab could show a half laid out window.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  // grab() has the widget paint itself into a pixmap, so windows lying over it on the screen do
  // not show in the picture.
  if (!window->grab().save(path)) {
    std::fprintf(stderr, "korvalt_screenshots: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  std::printf("%s\n", qPrintable(path));
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  // Binary mode keeps each 0x0A byte of the audio as it is; text mode would turn it into two bytes
  // on Windows and shift everything after it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Filler audio of count * bytesPerFrame bytes, the same on every run. Byte i is i * 37 modulo 256,
// so byte 7 is 259 - 256 = 3; as 37 is odd, all 256 values come up before the pattern repeats.
Bytes frames(std::size_t count, std::size_t bytesPerFrame) {
  Bytes data(count * bytesPerFrame);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  return data;
}

// A small sample library as a sound designer hands it in: numbered takes, a
// pad with more loops than AIFF holds, an AIFF instrument, and a damaged file.
void writeSampleLibrary(const fs::path& folder) {
  fs::create_directories(folder);
  // Names whose order shows in the window: by number "Kick 10" comes after "Kick 2", by plain
  // characters it would come before it.
  for (const char* name : {"Kick 1.wav", "Kick 2.wav", "Kick 10.wav"}) {
    // Two channels of 16 bits make 4 bytes a frame, hence frames(4000, 4). The loop ends at 3999,
    // the last of the 4000 frames.
    writeFile(folder / name, ChunkFile::wav()
                                 .chunk("fmt ", t::fmtPcm(2, 44100, 16))
                                 .chunk("smpl", t::smplData(36, 0, {{0, 0, 100, 3999, 0, 0}}))
                                 .chunk("inst", t::instData(36, 0, 0, 0, 127, 1, 127))
                                 .chunk("data", frames(4000, 4))
                                 .build());
  }
  // renderMainWindow holds the batch at this file by its name, so a new name here has to be
  // changed there too. Stereo at 24 bits takes 6 bytes a frame. Loops 1 and 2 start at the cue
  // points of the same number (200 and 900); loop 3 has no cue point.
  writeFile(folder / "Pad Strings C3.wav",
            ChunkFile::wav()
                .chunk("fmt ", t::fmtPcm(2, 48000, 24))
                .chunk("cue ", t::cueData({{1, 200}, {2, 900}}))
                .chunk("smpl", t::smplData(48, 0x80000000,
                                           {{1, 0, 200, 1999, 0, 0}, {2, 2, 900, 2999, 0, 0}, {3, 0, 100, 3999, 0, 3}}))
                .chunk("data", frames(4000, 6))
                .build());
  // An AIFF instrument gives its loop by marker numbers, not by frames: the closing 1 and 2 of
  // INST are the markers at 100 and 3000, so MARK must define both.
  writeFile(folder / "Bass Pluck.aif",
            ChunkFile::aiff()
                .chunk("COMM", t::commData(1, 4000, 16, t::extended80(44100)))
                .chunk("MARK", t::markData({{1, 100, "Sustain start"}, {2, 3000, "Sustain end"}}))
                .chunk("INST", t::instChunkData(40, 0, 0, 127, 1, 127, 0, 1, 1, 2))
                .chunk("SSND", t::ssndData(frames(4000, 2)))
                .build());
  // Thirteen bytes of plain text under a .wav name, without a RIFF header, so the batch also meets
  // a file it cannot convert.
  writeFile(folder / "readme.wav", Bytes{'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 't', 'e', 'x', 't', '.'});
}

// Takes the window through empty, converting and done in one batch. The library must hold the six
// files of writeSampleLibrary, as the wait for the held file counts on that number.
void renderMainWindow(const QString& out, const fs::path& library) {
  // The real engine, held at one file so the converting state stays on screen.
  std::atomic<bool> hold{true};
  const std::string heldName = "Pad Strings C3.wav";
  // Runs off the GUI thread, which meanwhile sits in waitUntil; that is why hold is atomic. It
  // captures hold and heldName by reference, so both have to outlive the batch.
  auto convert = [&](const fs::path& source, const korvalt::OutputChoices& choices,
                     const korvalt::ConversionOptions& options, const korvalt::ProgressCallback& progress) {
    if (source.filename() == heldName) {
      while (hold) {
        // Reported again on each turn of about 5 ms, so the window keeps getting the same 0.4 for
        // as long as the file is held.
        if (progress) progress(0.4);
        QThread::msleep(5);
      }
    }
    return korvalt::convertAndReport(source, choices, options, progress);
  };
  // Declared after hold and convert, and so destroyed before them.
  korvalt::MainWindow window(nullptr, convert);
  window.show();
  save(&window, out, QStringLiteral("main-window-empty"));

  korvalt::ViewController* controller = window.viewController();
  controller->processURLs({library});
  // Four files are finished and the fifth is held at 0.4, which makes 4.4 / 6, about 0.733. The
  // limit 4.3 / 6, about 0.717, lies just below, so the wait ends only once the held file's own
  // progress has arrived, not merely when the fourth file is done.
  if (!waitUntil([&] { return controller->finishedFiles() == 4 && controller->progressValue() > 4.3 / 6; })) {
    std::fprintf(stderr, "korvalt_screenshots: the batch did not reach the held file\n");
    std::exit(1);
  }
  save(&window, out, QStringLiteral("main-window-converting"));

  // Only after the picture is taken: from here the held file is converted for real and the batch
  // runs to its end.
  hold = false;
  if (!waitUntil([&] { return controller->totalFiles() == 0; })) {
    std::fprintf(stderr, "korvalt_screenshots: the batch did not finish\n");
    std::exit(1);
  }
  save(&window, out, QStringLiteral("main-window-done"));
}

// A decaying note in 16-bit stereo with a sustain and a release loop and
// named markers, as a sampler's library holds it.
fs::path writeLoopedNote(const fs::path& folder) {
  // One second at 48000 Hz; with two 16-bit channels data grows to 192000 bytes.
  constexpr std::uint32_t kFrames = 48000;
  Bytes data;
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    const double t = f / 48000.0;
    // The attack rises to full level in 1/40 s (frame 1200), while the decay brings the level down
    // to about 0.2 by the end.
    const double envelope = std::min(1.0, t * 40.0) * std::exp(-t * 1.6);
    // One pass per channel, left then right, as WAV interleaves them. The phase shifts only the
    // 110 Hz part, so the two channels differ in shape.
    for (const double phase : {0.0, 0.6}) {
      const double v = envelope * (0.7 * std::sin(2 * M_PI * 110 * t + phase) + 0.2 * std::sin(2 * M_PI * 330 * t));
      // The two parts add up to at most 0.9, so a sample stays within 27000 and fits 16 bits.
      // Going through int16_t keeps the sign: -2 becomes 0xFFFE, stored low byte first as FE FF.
      const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 30000)));
      data.push_back(static_cast<std::uint8_t>(sample & 0xFF));
      data.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
  }
  const fs::path path = folder / "Cello C2.wav";
  // The labels name cue points by number, 1 to 4, so both lists must change together. The loops
  // start at cue points 2 and 3 (12000 and 30000), and the ltxt entry gives cue point 2 a length
  // of 6000 frames.
  writeFile(path, ChunkFile::wav()
                      .chunk("fmt ", t::fmtPcm(2, 48000, 16))
                      .chunk("cue ", t::cueData({{1, 2400}, {2, 12000}, {3, 30000}, {4, 40000}}))
                      .chunk("LIST", t::listData("adtl", {{"labl", t::cueTextData(1, "Attack")},
                                                          {"labl", t::cueTextData(2, "Bow change")},
                                                          {"labl", t::cueTextData(3, "Release")},
                                                          {"labl", t::cueTextData(4, "Tail")},
                                                          {"ltxt", t::ltxtData(2, 6000)}}))
                      .chunk("smpl", t::smplData(36, 0, {{0, 0, 12000, 23999, 0, 0}, {0, 1, 30000, 39999, 0, 0}}))
                      .chunk("inst", t::instData(36, -8, 0, 24, 48, 1, 127))
                      .chunk("data", data)
                      .build());
  return path;
}

// setColor without a colour group sets active, inactive and disabled alike, so disabled text is as
// bright as enabled text here.
QPalette darkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Mid, QColor(90, 90, 95));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// The loop view of a converted note, in the desktop's light colours and in dark ones.
void renderLoopView(const QString& out, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path source = writeLoopedNote(folder);
  korvalt::OutputChoices choices;
  korvalt::ConversionOptions options;
  options.namesAndText = korvalt::NamesAndText::kept;
  const korvalt::FileReport report = korvalt::convertAndReportFile(source, choices, options, {});
  const korvalt::LoggedFile file{source, report.output, QString::fromStdString(report.line)};
  // Kept before the first change, so the light pass and the restoring after the loop use the
  // desktop's own colours.
  const QPalette light = QApplication::palette();
  for (const bool dark : {false, true}) {
    // Set before the view is built, so that colours it picks up while being constructed are
    // already the right ones.
    QApplication::setPalette(dark ? darkPalette() : light);
    korvalt::LoopWindow view(file);
    view.show();
    if (!waitUntil([&] { return view.overviewsDone(); })) {
      std::fprintf(stderr, "korvalt_screenshots: the overviews did not fill\n");
      std::exit(1);
    }
    save(&view, out, dark ? QStringLiteral("loop-view-dark") : QStringLiteral("loop-view"));
  }
  // Otherwise the update window, rendered next, would come out dark.
  QApplication::setPalette(light);
}

void renderUpdateWindow(const QString& out) {
  korvalt::NoveloWindowController controller(korvalt::makeUpdateWindow());
  // An address that is never fetched: the window waits until told otherwise.
  controller.startUpdateCheck(QStringLiteral("Korvalt"), QStringLiteral(KORVALT_VERSION),
                              QStringLiteral("ftp://www.korvalt.example/resources/downloadversion.txt"), 0, QString());
  controller.showLoadingState();
  save(controller.window(), out, QStringLiteral("update-window-waiting"));

  const std::u16string site = u"https://www.korvalt.example/korvalt";
  // The first flag tells this result from the up-to-date one below, which has false there and no
  // version, notes or download address.
  korvalt::NoveloErgebnis newer{true,
                                true,
                                u"1.1.0",
                                u"Korvalt 1.1.0\n\n- Stop a batch without quitting.\n- Folders in the order file "
                                u"managers show them.\n- The log wraps long warnings.",
                                u"https://www.korvalt.example/downloads/korvalt-1.1.0.tar.gz",
                                site};
  // Every check starts from the waiting state, as a real one does.
  controller.showLoadingState();
  controller.showResult(newer, 200);
  save(controller.window(), out, QStringLiteral("update-window-newer-version"));

  controller.showLoadingState();
  controller.showResult({false, true, u"", u"", u"", site}, 200);
  save(controller.window(), out, QStringLiteral("update-window-up-to-date"));

  controller.showLoadingState();
  // An empty result with 0 in place of 200 brings up the failure text.
  controller.showResult({}, 0);
  save(controller.window(), out, QStringLiteral("update-window-failure"));
  controller.window()->hide();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvalt_screenshots OUTDIR\n");
    return 2;
  }
  // Takes the language from the environment (LANG, LC_ALL); without this call the C library stays
  // in the "C" locale and gettext translates nothing.
  std::setlocale(LC_ALL, "");
  korvalt::bindTextDomains(korvalt::defaultLocaleDir());
  QApplication app(argc, argv);
  // Settings under the program's own name, as the program keeps them.
  QApplication::setOrganizationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationName(QStringLiteral("Korvalt"));
  // Settings of their own, so a screenshot never shows or changes the user's.
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  // Creates OUTDIR itself as well, which the pictures need.
  QDir().mkpath(out + QStringLiteral("/settings"));
  // Must come before the first window: setPath has no effect on QSettings objects that exist
  // already. Both formats are redirected, whichever one a QSettings is opened with.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, out + QStringLiteral("/settings"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, out + QStringLiteral("/settings"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(KORVALT_ICON_PNG)));

  const fs::path library = fs::path(out.toStdString()) / "Samples";
  // A run that ended early through std::exit leaves its samples behind; extra files would upset
  // the count of six. A folder that does not exist is no error.
  fs::remove_all(library);
  writeSampleLibrary(library);
  renderMainWindow(out, library);
  renderLoopView(out, fs::path(out.toStdString()) / "Loops");
  renderUpdateWindow(out);
  // Only the pictures stay in OUTDIR. With the settings gone too, the next run starts from the
  // defaults again.
  fs::remove_all(library);
  fs::remove_all(fs::path(out.toStdString()) / "Loops");
  fs::remove_all(fs::path(out.toStdString()) / "settings");
  return 0;
}
