#pragma once
// Helpers for the window tests: a settings store of their own, waiting on
// the event loop, and a stand-in for the engine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QString>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "batch/report_line.h"
#include "tests/support/temp_dir.h"
#include "app/view_controller.h"

namespace korvalt::test {

// Runs the event loop until done() holds; false if it never does. The limit
// only keeps a broken test from hanging.
inline bool waitUntil(const std::function<bool()>& done, int limitMilliseconds = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMilliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Points the per-user settings at a fresh folder for one test.
class ScopedSettings {
 public:
  ScopedSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.path().string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir_.path().string()));
  }
  // Where QSettings("Korvalt", "Korvalt") keeps its values on this system.
  std::filesystem::path file() const { return dir_.path() / "Korvalt" / "Korvalt.conf"; }

 private:
  TempDir dir_;
};

// Stands in for the engine: records each call, can hold a named file until
// released, and fails files whose names begin with "bad". A held file
// reports progress while it waits, so stopping the queue ends it.
class FakeConverter {
 public:
  struct Call {
    std::string name;
    bool useSubfolder = false;
    bool overwrite = false;
    bool keepNamesAndText = false;
    QString threadName;
    bool onMainThread = false;
  };

  ~FakeConverter() { releaseAll(); }

  ViewController::ConvertFunction function() {
    return [this](const std::filesystem::path& source, const OutputChoices& choices,
                  const ConversionOptions& options,
                  const ProgressCallback& progress) { return convert(source, choices, options, progress); };
  }

  void hold(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  void releaseAll() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
    }
    wake_.notify_all();
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& call : calls()) out.push_back(call.name);
    return out;
  }
  bool started(const std::string& name) const {
    for (const auto& call : calls()) {
      if (call.name == name) return true;
    }
    return false;
  }

 private:
  std::string convert(const std::filesystem::path& source, const OutputChoices& choices,
                      const ConversionOptions& options, const ProgressCallback& progress) {
    const std::string name = source.filename().string();
    {
      std::unique_lock lock(mutex_);
      calls_.push_back({name, choices.useSubfolder, choices.overwrite, options.namesAndText == NamesAndText::kept,
                        QThread::currentThread()->objectName(),
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    // Like a writer between pieces: reports progress while it waits, which
    // is where a stop request reaches it.
    for (;;) {
      if (progress) progress(0.5);
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, std::chrono::milliseconds(5), [&] { return held_.count(name) == 0; })) break;
    }
    if (name.rfind("bad", 0) == 0) {
      return failureLine(name, std::make_exception_ptr(ConversionError(ConversionError::Code::notRIFF)));
    }
    ConversionResult result;
    result.outputURL = std::filesystem::path(source).replace_extension(".aif");
    result.summary = "fake";
    return successLine(name, result);
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::set<std::string> held_;
  std::vector<Call> calls_;
};

}  // namespace korvalt::test
