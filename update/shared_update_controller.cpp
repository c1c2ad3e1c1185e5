#include "update/shared_update_controller.h"

#include "update/novelo_window_controller.h"

namespace korvalt {

NoveloWindowController& sharedUpdateController() {
  // Never destroyed: its window must not outlive QApplication's teardown in a
  // static destructor, and the process ends right after anyway.
  static NoveloWindowController* const controller = new NoveloWindowController(makeUpdateWindow());
  return *controller;
}

}  // namespace korvalt
