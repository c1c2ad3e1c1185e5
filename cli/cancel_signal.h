#pragma once
// SIGINT and SIGTERM ask the running batch to stop; a second one ends the
// program at once.

namespace korvalt::cli {

void installCancelHandlers();

// True once SIGINT or SIGTERM has arrived.
bool cancelRequested();

}  // namespace korvalt::cli
