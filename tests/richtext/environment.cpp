// Pango keeps its default font map, and fontconfig its configuration, for the
// life of the process; both are let go at the end so the leak checker sees
// only the tests' own memory.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

namespace {

class FontEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    pango_cairo_font_map_set_default(nullptr);
    FcFini();
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FontEnvironment);

}  // namespace
