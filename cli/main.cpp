// korvalt-convert [OPTION]... PATH...
// Standard output carries only the report lines, or with --json one JSON
// array; progress, failed files' lines again, the no-files notice and the
// closing line go to standard error.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "batch/audio_files.h"
#include "batch/batch_runner.h"
#include "batch/batch_sources.h"
#include "batch/file_description.h"
#include "cli/info_report.h"
#include "cli/cancel_signal.h"
#include "engine/conversion_error.h"
#include "cli/options.h"
#include "batch/output_tree.h"
#include "cli/progress_bar.h"
#include "cli/run_report.h"
#include "batch/report_line.h"
#include "batch/status_texts.h"
#include "platform/system.h"
#include "text/texts.h"
#include "batch/version_info.h"
#include "platform/path_text.h"

namespace {

using namespace korvalt;

constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageOrNothing = 2;
constexpr int kInterrupted = cli::kInterruptedStatus;

constexpr const char* kProgramName = "korvalt-convert";

void printError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
  std::fflush(stderr);
}

// Says so on standard error and gives false when standard output could not
// take what was written to it.
bool flushedReport() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  // Taken before looking up the text, which may touch files.
  const std::error_code error = platform::lastWriteError();
  printError(formatText(tr("cannot write the report: %@"), {platform::errorText(error)}));
  return false;
}

// Says so on standard error and gives false when standard output can no
// longer take the text.
bool printText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return flushedReport();
}

std::vector<std::filesystem::path> absolutePaths(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> result;
  result.reserve(paths.size());
  for (const auto& path : paths) {
    std::error_code ec;
    auto absolute = platform::absolutePath(path, ec);
    result.push_back(ec ? path : absolute);
  }
  return result;
}

// Names each given path that cannot be used, with the reason; true when
// there was one.
bool reportUnusablePaths(const std::vector<std::filesystem::path>& paths) {
  bool any = false;
  for (const auto& path : paths) {
    if (const std::error_code error = locationError(path)) {
      printError(printableText(pathText(path)) + ": " + platform::errorText(error));
      any = true;
    }
  }
  return any;
}

// The output folder as an absolute path, or the reason it cannot take the
// outputs: an entry that is not a folder. A missing folder is made when the
// first output is written.
std::filesystem::path usableOutputDir(const std::filesystem::path& given, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(platform::systemPath(given), ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    error = printableText(pathText(given)) + ": " + std::strerror(ENOTDIR);
    return {};
  }
  return absolutePaths({given}).front();
}

// "No WAV or AIFF files found." on standard error, where it goes in every
// mode; with --json an empty array on standard output. The exit status.
int reportNoFiles(const cli::Options& options, bool badPath) {
  std::fprintf(stderr, "%s\n", noFilesNotice().c_str());
  if (options.json && !printText("[]\n")) return kSomeFailed;
  return badPath ? kSomeFailed : kUsageOrNothing;
}

int convertAll(const cli::Options& options) {
  std::filesystem::path outputDir;
  if (!options.outputDir.empty()) {
    std::string error;
    outputDir = usableOutputDir(options.outputDir, error);
    if (!error.empty()) {
      printError(error);
      return kUsageOrNothing;
    }
  }
  const bool badPath = reportUnusablePaths(options.paths);
  const auto absolute = absolutePaths(options.paths);
  const FlacFiles flac = options.conversion.outputFormat ? FlacFiles::collected : FlacFiles::leftOut;
  const auto files =
      collectBatchFiles(absolute, NamedFiles::byContent, outputDir, options.conversion.extraFormats, flac);
  if (files.empty()) return reportNoFiles(options, badPath);

  std::vector<BatchFile> batch;
  batch.reserve(files.size());
  for (const auto& file : files) {
    OutputChoices choices = options.output;
    if (!outputDir.empty()) choices.outputFolder = outputFolderInTree(file, outputDir);
    batch.push_back({file.source, std::move(choices), options.conversion});
  }

  const BatchSources sources(files);
  const cli::GivenPaths given(options.paths, absolute, options.outputDir, outputDir);
  cli::ProgressBar bar(stderr, !options.quiet);
  std::int64_t finished = 0;
  std::int64_t failed = 0;
  BatchCallbacks callbacks;
  callbacks.report = [&](std::size_t index, const FileReport& report) {
    bar.clear();
    const bool failure = !report.converted && !report.skipped;
    bool written = true;
    if (options.json) {
      const CollectedFile& file = files[index];
      const auto& outputPath = report.skipped ? report.taken : report.output;
      const auto output = outputPath.empty() ? outputPath : given.output(file, outputPath);
      cli::writeRunJsonEntry(std::cout, static_cast<std::size_t>(finished), given.source(file), report, output);
      written = flushedReport();
    } else {
      written = printText(report.line + "\n");
    }
    ++finished;
    if (failure) {
      ++failed;
      // Also where a user looks for what went wrong.
      std::fprintf(stderr, "%s\n", report.line.c_str());
      std::fflush(stderr);
    }
    return written;
  };
  callbacks.progress = [&](const BatchProgress& progress) {
    bar.show(progress.name, progress.doneBytes, progress.totalBytes);
  };
  callbacks.cancelRequested = cli::cancelRequested;
  const BatchEnd end = runBatch(batch, options.jobs > 0 ? options.jobs : defaultJobCount(), callbacks);
  bar.clear();
  if (end == BatchEnd::stopped) return kSomeFailed;
  // The array closes over the files reported, so that it stays one array
  // after an interrupt too.
  if (options.json) {
    cli::writeRunJsonEnd(std::cout, static_cast<std::size_t>(finished));
    if (!flushedReport()) return kSomeFailed;
  }
  if (end == BatchEnd::cancelled) {
    if (!options.quiet) std::fprintf(stderr, "%s\n", stoppedStatus(finished).c_str());
    return kInterrupted;
  }
  if (!options.quiet) std::fprintf(stderr, "%s\n", doneStatusCountingFailures(finished, failed).c_str());
  return badPath || failed > 0 ? kSomeFailed : kAllConverted;
}

// --info: each file described in collected order, nothing written.
int describeAll(const cli::Options& options) {
  const bool badPath = reportUnusablePaths(options.paths);
  // Paths stay as given, so that the descriptions name files as the user did.
  // Files only extra formats convert are described either way, and so is
  // a FLAC file named on its own.
  const FlacFiles flac = options.conversion.outputFormat ? FlacFiles::collected : FlacFiles::whenNamed;
  const auto files = collectBatchFiles(options.paths, NamedFiles::byContent, {}, ExtraFormats::read, flac);
  if (files.empty()) return reportNoFiles(options, badPath);
  bool anyFailed = badPath;
  // Each description written as it is made, through std::cout, which writes
  // to stdout unbuffered while synchronised with it.
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileDescription description = describeFile(files[i].source, options.conversion.extraFormats);
    anyFailed = anyFailed || description.error.has_value();
    if (options.json) {
      cli::writeInfoJsonEntry(std::cout, i, std::move(description), options.conversion);
    } else {
      if (i > 0) std::cout << '\n';
      cli::writeInfoText(std::cout, description);
    }
    if (!flushedReport()) return kSomeFailed;
  }
  if (options.json) {
    cli::writeInfoJsonEnd(std::cout, files.size());
    if (!flushedReport()) return kSomeFailed;
  }
  return anyFailed ? kSomeFailed : kAllConverted;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which is reported
  // for that file, and a closed standard output with EPIPE, which stops the
  // batch, instead of a signal ending it with outputs half done.
  platform::prepareConsoleProgram();
  // Only what the program reads of the locale: the character set, numbers
  // as the user writes them and the language of its texts; each further
  // category is one more file to load at every start.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_NUMERIC, "");
#ifdef LC_MESSAGES
  std::setlocale(LC_MESSAGES, "");
#endif
  bindTextDomains(defaultLocaleDir());
  try {
    const cli::Options options = cli::parseArguments(platform::programArguments(argc, argv));
    switch (options.action) {
      case cli::Options::Action::help:
        std::fputs(cli::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kAllConverted : kSomeFailed;
      case cli::Options::Action::version:
        std::fputs(versionText(kProgramName).c_str(), stdout);
        return std::fflush(stdout) == 0 ? kAllConverted : kSomeFailed;
      case cli::Options::Action::usageError:
        printError(options.error);
        std::fprintf(stderr, "%s\n", tr("Try 'korvalt-convert --help' for more information.").c_str());
        return kUsageOrNothing;
      case cli::Options::Action::info:
        return describeAll(options);
      case cli::Options::Action::convert:
        break;
    }
    cli::installCancelHandlers();
    return convertAll(options);
  } catch (const std::exception& error) {
    printError(errorMessage(error));
    return kSomeFailed;
  }
}
