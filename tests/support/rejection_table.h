#pragma once
// Runs a reader over a table of inputs that must each be rejected, and checks
// the error of each: every case has a name, bytes and the expected error.

#include <gtest/gtest.h>

#include "engine/conversion_error.h"

namespace korvalt::test {

template <typename Cases, typename Read>
void expectEachRejected(const Cases& cases, Read read) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read(c.bytes);
      ADD_FAILURE() << "read without error";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), c.expected.code());
      EXPECT_EQ(e.text(), c.expected.text());
    }
  }
}

}  // namespace korvalt::test
