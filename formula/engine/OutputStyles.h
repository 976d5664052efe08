#pragma once
// The drawing parameters of a formula's output, read from the attributes
// written after it (style words, colours, pens), as the charts and the
// report tables that show a formula's lines take them.

#include <vector>

class CExpression;
class CValue;

// The value of an attribute's expression; the invalid value without one.
double OutputAttributeValue(CExpression* expression);

// The style list of an output: 0 style bits, 1 colour, 2 pen, 3 width, 4
// kind (-1 not given); empty without attributes. For a "REFLINE" output
// (referenceLine) the levels written after it, in their order.
std::vector<double> OutputStyles(CValue* entry, bool referenceLine);
