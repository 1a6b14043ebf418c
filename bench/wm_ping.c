/* Pings a window as a desktop does to find windows that no longer respond
 * (_NET_WM_PING, which the program answers from its event loop), every
 * 100 ms for as long as told, or until the file UNTIL exists, and reports
 * how long the answers took.
 *   wm_ping WINDOW_ID SECONDS [UNTIL]
 * Prints "pings N answered M longest L ms over_half_second K"; a ping still
 * unanswered at the end counts with the time it has waited. Desktops call a
 * window "Not Responding" after about 5 s without an answer. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#define MAX_PINGS 100000

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: wm_ping WINDOW_ID SECONDS [UNTIL]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double duration = atof(argv[2]) * 1e3;
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_ping: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* The answer is sent to the root window, for the desktop's manager:
     * Qt sends it to those who watch the root's structure, Wine to those
     * who watch its children's. */
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    static double sent[MAX_PINGS];
    static double answered[MAX_PINGS];
    int count = 0;
    const double start = now_ms();
    double next = start;
    const char *until = argc == 4 ? argv[3] : NULL;
    while (now_ms() - start < duration && count < MAX_PINGS && !(until && access(until, F_OK) == 0)) {
        if (now_ms() >= next) {
            XEvent event = {0};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)ping;
            event.xclient.data.l[1] = count + 1; /* the ping's number as its time stamp */
            event.xclient.data.l[2] = (long)window;
            sent[count] = now_ms();
            answered[count] = -1;
            ++count;
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            next += 100;
        }
        struct pollfd wanted = {ConnectionNumber(display), POLLIN, 0};
        poll(&wanted, 1, 10);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols
                || (Atom)event.xclient.data.l[0] != ping)
                continue;
            const long number = event.xclient.data.l[1];
            if (number >= 1 && number <= count && answered[number - 1] < 0)
                answered[number - 1] = now_ms();
        }
    }
    const double end = now_ms();
    int answers = 0, slow = 0;
    double longest = 0;
    for (int i = 0; i < count; ++i) {
        const double took = (answered[i] >= 0 ? answered[i] : end) - sent[i];
        answers += answered[i] >= 0;
        slow += took > 500;
        if (took > longest)
            longest = took;
    }
    printf("pings %d answered %d longest %.0f ms over_half_second %d\n", count, answers, longest, slow);
    XCloseDisplay(display);
    return 0;
}
