#include "cli/json_array.h"

#include "engine/warning_kinds.h"

namespace korvalt::cli {

void writeJsonArrayEntry(std::ostream& out, std::size_t index, const Json& entry) {
  // Each entry two blanks in, serialized into the stream as it goes instead
  // of into one string.
  out << (index == 0 ? "[\n  " : ",\n  ");
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                Json::error_handler_t::replace);
  serializer.dump(entry, true, false, 2, 2);
}

void writeJsonArrayEnd(std::ostream& out, std::size_t count) { out << (count == 0 ? "[]\n" : "\n]\n"); }

Json warningCodes(const std::vector<std::string>& warnings) {
  Json codes = Json::array();
  for (const std::string& warning : warnings) codes.push_back(std::string(warningCode(warning)));
  return codes;
}

}  // namespace korvalt::cli
