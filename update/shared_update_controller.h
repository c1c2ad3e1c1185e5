#pragma once

namespace korvalt {

class NoveloWindowController;

// The program's one update window, created on first use and kept until the
// program ends. Needs a running QApplication.
NoveloWindowController& sharedUpdateController();

}  // namespace korvalt
