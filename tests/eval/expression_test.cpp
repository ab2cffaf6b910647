/*
 * Checks one expression: with x bound to 3, x^2-1 gives 9 - 1 = 8.
 */
#include <gtest/gtest.h>
#include "engines/eval/expression.h"
using namespace vennora::eval;
TEST(Expression, Smoke) {
  Bindings b; b.Set("x", 3);
  EXPECT_DOUBLE_EQ(Expression::Compile("x^2-1").EvaluateScalar(b), 8);
}
