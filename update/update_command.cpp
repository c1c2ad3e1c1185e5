#include "update_command.h"

namespace korvalt {

void checkForUpdatesCommand() {}

}  // namespace korvalt
