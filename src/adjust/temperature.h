// The recorder's temperature correction: the polynomial, computed exactly as
// the published values were.

#ifndef QUARNEL_TEMPERATURE_H
#define QUARNEL_TEMPERATURE_H

namespace quarnel {

// The recorder reads ambient temperature with an offset that itself depends on
// the temperature. Returns reading - P(reading), where P is the recorder's
// fourth-degree error polynomial. NaN and infinities propagate.
double correctTemperature(float reading);

} // namespace quarnel

#endif
