#pragma once
// SIGINT, SIGTERM and SIGHUP ask the running batch to stop; a second one ends the
// program at once.

namespace korvalt::cli {

void installCancelHandlers();

// True once SIGINT, SIGTERM or SIGHUP has arrived.
bool cancelRequested();

}  // namespace korvalt::cli
