#pragma once
// The one placeholder filler of every text.

#include <string>
#include <string_view>
#include <vector>

namespace korvalt {

// Fills each "%@" of format with the next argument, in order, and "%1$@",
// "%2$@", … with the argument of that number, so a translation may reorder
// them; "%%" is a percent sign, any other '%' stays as it is. A placeholder
// without its argument becomes nothing. Arguments are inserted as plain text,
// never scanned for placeholders themselves.
std::string formatText(std::string_view format, const std::vector<std::string>& args);

}  // namespace korvalt
