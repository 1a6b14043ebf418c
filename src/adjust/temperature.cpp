// The recorder's temperature correction: the polynomial, computed exactly as
// the published values were.

#include "temperature.h"

namespace quarnel {

namespace {
// Coefficients of the recorder's error polynomial, highest power first.
constexpr double c4 = 2.165e-06;
constexpr double c3 = 0.00013912;
constexpr double c2 = 0.00010037;
constexpr double c1 = 0.089879;
constexpr double c0 = 2.8884;
} // namespace

double correctTemperature(float reading)
{
    // The published corrected values were computed in the x87's extended
    // precision, with this exact order of operations and with P rounded to
    // float. Any change here (reordering, Horner's scheme, fused
    // multiply-adds, dropping the float rounding) shifts rare last digits.
    const long double t = reading;
    const long double a = c4 * t * t * t * t;
    const long double b = c3 * t * t * t;
    const long double d = c2 * t * t;
    long double p = a - b - d + t * c1;
    p = p + c0;
    const float roundedP = static_cast<float>(p);
    return static_cast<double>(t - roundedP);
}

} // namespace quarnel
