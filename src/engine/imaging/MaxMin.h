#pragma once

namespace vm {

// The largest / smallest of values[0..highIndex].
double MaxOfArray(const double* values, int highIndex);
double MinOfArray(const double* values, int highIndex);

} // namespace vm
