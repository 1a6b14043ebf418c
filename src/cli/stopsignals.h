// Ctrl+C, SIGTERM and the console's close as a request to stop the batch
// after the copies in hand.

#ifndef QUARNEL_STOPSIGNALS_H
#define QUARNEL_STOPSIGNALS_H

namespace quarnel {

// A batch asked to stop (Ctrl-C, SIGTERM, a closed terminal) stops as soon
// as the files in hand are done with, without leaving half-made copies, and
// reports what it made before it ends.

// From here on, the signals that ask a program to stop only note that they
// came.
void catchStopSignals();

// Whether one came.
bool stopSignalled();

// Ends the program as the signal that came would have, if one came.
void endIfStopSignalled();

} // namespace quarnel

#endif
