#pragma once
// Runs a batch's files, several at once when asked, and hands back their
// reports in list order whatever order they finish in.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/report_line.h"
#include "engine/conversion_options.h"
#include "engine/output_location.h"

namespace korvalt {

// One file of a batch with the output choices and conversion options that
// apply to it.
struct BatchFile {
  std::filesystem::path source;
  OutputChoices choices;
  ConversionOptions options;
};

// How far a batch has got, counted in source bytes: a finished file with all
// of its size, a running one with the written fraction of it.
struct BatchProgress {
  std::uint64_t doneBytes = 0;
  std::uint64_t totalBytes = 0;
  std::string name;  // the name of the first file still running, if any
  // That file's place in the list and the written fraction of it.
  std::size_t file = 0;
  double fileFraction = 0.0;
};

struct BatchCallbacks {
  // Each file's report, in list order; false stops the batch (every running
  // file is cancelled, no further one starts).
  std::function<bool(std::size_t index, const FileReport& report)> report;
  // Now and then while files run.
  std::function<void(const BatchProgress& progress)> progress;
  // Asked often; true cancels every running file and starts no further one.
  std::function<bool()> cancelRequested;
  // How one file is converted, on any thread. When empty, the engine
  // converts it (convertAndPrepareReport) and the batch flushes and publishes
  // the output before its report is handed over.
  std::function<FileReport(const std::filesystem::path&, const OutputChoices&, const ConversionOptions&,
                           const ProgressCallback&)>
      convert;
};

enum class BatchEnd { finished, cancelled, stopped };

// The default number of files converted at once: the number of cores, at
// most 8.
int defaultJobCount();

// Converts files, up to jobs (at least 1) at a time. The callbacks are only
// called on the caller's thread. With jobs 1 every file is converted on the
// caller's thread, one after the other. With more, files whose output names
// could meet (the same folders and the same name apart from case, extension
// and a numbering " (n)") still run one after the other in list order, so
// every file gets the output name, and the batch the outputs and reports, of
// a run with jobs 1. After a cancel the reports of files that finished are
// still handed over, in order; cancelled files have none. A cancel asked for
// before runBatch returns, even after the last report, ends it cancelled.
BatchEnd runBatch(const std::vector<BatchFile>& files, int jobs, const BatchCallbacks& callbacks);

}  // namespace korvalt
