// Pango's font map and fontconfig's configuration are let go at the end so
// the leak checker sees only the tests' own memory.
#include <gtest/gtest.h>

#include "engines/richtext/layout.h"

namespace {

class FontEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { richtext::ReleaseFonts(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FontEnvironment);

}  // namespace
