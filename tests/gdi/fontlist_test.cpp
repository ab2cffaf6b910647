#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/fontlist.h"

// The installed families, each once and in the order a sorted font box shows
// them; the aliases fontconfig answers for ("Sans", "Monospace") are not
// families of their own.
TEST(FontFamilies, InstalledFamiliesOnceSortedWithoutAliases) {
  const std::vector<std::string> families = platform::FontFamilies();
  auto has = [&](const char* name) { return std::find(families.begin(), families.end(), name) != families.end(); };
  EXPECT_TRUE(has("Liberation Sans"));
  EXPECT_TRUE(has("Liberation Serif"));
  for (const char* alias : {"Sans", "Serif", "Monospace", "sans-serif"}) EXPECT_FALSE(has(alias)) << alias;
  EXPECT_TRUE(std::adjacent_find(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
                return strcasecmp(a.c_str(), b.c_str()) > 0 || a == b;
              }) == families.end());
}
