/*
 * Counts, by file identity, how many living objects hold each file, in two process-wide tables:
 * one for batch sources, one for written outputs. Constructors and add raise the counts,
 * destructors lower them by the identities kept in registered_, and lookups share the lock.
 */
#include "batch/batch_sources.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace korvalt {

namespace {

// How many living registrations hold each file. Looked up by every
// conversion of a batch at once, changed seldom.
struct Registry {
  std::shared_mutex mutex;
  std::map<FileIdentity, std::size_t> counts;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

Registry& outputRegistry() {
  static Registry instance;
  return instance;
}

// Gives back one count per entry, so a file listed twice goes from 2 to 0 here. Entries at zero
// are erased because holds tests only for presence.
void release(Registry& r, const std::vector<FileIdentity>& registered) {
  const std::lock_guard lock(r.mutex);
  for (const auto& identity : registered) {
    const auto it = r.counts.find(identity);
    if (it != r.counts.end() && --it->second == 0) r.counts.erase(it);
  }
}

bool holds(Registry& r, const FileIdentity& identity) {
  const std::shared_lock lock(r.mutex);
  return r.counts.count(identity) != 0;
}

}  // namespace

BatchSources::BatchSources(const std::vector<std::filesystem::path>& sources) {
  for (const auto& source : sources) add(source);
  registerAll();
}

BatchSources::BatchSources(const std::vector<CollectedFile>& sources) {
  for (const auto& file : sources) add(file.source);
  registerAll();
}

void BatchSources::add(const std::filesystem::path& source) {
  // A source without an identity is skipped and never counts as held.
  if (const auto identity = fileIdentity(source)) registered_.push_back(*identity);
}

void BatchSources::registerAll() {
  Registry& r = registry();
  // One lock for the whole list: a lookup sees all of these sources or none.
  const std::lock_guard lock(r.mutex);
  for (const auto& identity : registered_) ++r.counts[identity];
}

BatchSources::~BatchSources() { release(registry(), registered_); }

bool isBatchSource(const FileIdentity& identity) { return holds(registry(), identity); }

BatchOutputs::~BatchOutputs() { release(outputRegistry(), registered_); }

void BatchOutputs::add(const std::filesystem::path& output) {
  const auto identity = fileIdentity(output);
  if (!identity) return;
  // Changed outside the lock, so calls on one object must not overlap.
  registered_.push_back(*identity);
  Registry& r = outputRegistry();
  const std::lock_guard lock(r.mutex);
  ++r.counts[*identity];
}

bool isBatchOutput(const FileIdentity& identity) { return holds(outputRegistry(), identity); }

bool isBatchFile(const FileIdentity& identity) { return isBatchSource(identity) || isBatchOutput(identity); }

}  // namespace korvalt
