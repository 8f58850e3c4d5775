#pragma once
// Decimal rounding as the program shows and scores numbers.

// Rounds half away from zero at the given number of decimals (0 or more), after
// cutting the value to one decimal more: 2.5 gives 3, -2.5 gives -3, 1.25 at one
// decimal gives 1.3 and 2.449 at one decimal gives 2.4.
double RoundDecimal(double value, int decimals);
