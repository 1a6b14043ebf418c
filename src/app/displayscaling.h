// The window's scaling on high-resolution displays, set before the
// application object exists.

#ifndef QUARNEL_DISPLAYSCALING_H
#define QUARNEL_DISPLAYSCALING_H

// Makes windows scale with the display, as Qt 6 does by itself: the window
// keeps its size in device-independent pixels (300 by 100 is 375 by 125 at
// 125 %, 450 by 150 at 150 %) and its texts fit it at every scale. Qt 5
// without it draws its fonts at the display's DPI in a window of fixed
// device pixels, which cuts the texts from 125 % on. To be called before the
// application object is made.
void enableDisplayScaling();

#endif
