// The picture of a standard equation that the Plot Equation sheet's Library
// page and the Regression Wizard's equation page show: the equation's
// formula above a sketch of its curve (or, with two variables, its
// surface), drawn with sample parameter values.
#pragma once

#include <string>
#include <vector>

namespace equationpicture {

// The picture's size in pixels: it fits the place of the Plot Equation
// Library page's "Preview not available" text, and the Regression Wizard's
// equation page beside its list of equations.
constexpr int kPictureWidth = 156;
constexpr int kPictureHeight = 90;

// The formula of an equation's text: the line of the function its fit line
// names ("f = y0 + a*x"), or empty.
std::string FunctionLine(const std::string& equationText);

// The formula as Pango markup: products as a middle dot, minus signs, an
// identifier ending in digits with them lowered ("y0" as y and a subscript
// 0), powers raised, abs() as bars, pi as the Greek letter; variables and
// parameters in italics.
std::string FormulaMarkup(const std::string& formula);

// The picture as the bytes of an 8-bit BMP file (the form equation items
// keep their pictures in). Empty, with the reason in `error`, when the
// equation has no sketch values or its formula does not evaluate. A scale
// above 1 (up to 4) draws it that many times larger and as sharp, for a
// display of that many pixels a unit.
std::vector<unsigned char> DrawEquationPicture(const std::string& name, const std::string& equationText,
                                               std::string* error, int scale = 1);

}  // namespace equationpicture
