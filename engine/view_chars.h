#pragma once
// A view's bytes as chars, for the character sets of the text library.

#include <string_view>

#include "engine/byte_view.h"

namespace korvalt {

inline std::string_view charsOf(ByteView view) {
  const auto bytes = view.bytes(0, view.size());
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace korvalt
