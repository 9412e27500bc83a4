// Pointers and icons: resources, system pointers, icon files and drawing them.
#include "canvas.h"

namespace {

TEST(Pointers, Placeholder) { GTEST_SKIP() << "pointers come with the next commit"; }

}  // namespace
