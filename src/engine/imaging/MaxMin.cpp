/*
 * Finds an array's extremes by one linear scan; values[0] is read whatever highIndex is, so one
 * element must exist.
 */
#include "engine/imaging/MaxMin.h"

namespace vm {

double MaxOfArray(const double* values, int highIndex)
{
  double m = values[0];
  for (int i = 1; i <= highIndex; ++i)
    if (values[i] > m)
      m = values[i];
  return m;
}

double MinOfArray(const double* values, int highIndex)
{
  double m = values[0];
  for (int i = 1; i <= highIndex; ++i)
    if (values[i] < m)
      m = values[i];
  return m;
}

} // namespace vm
