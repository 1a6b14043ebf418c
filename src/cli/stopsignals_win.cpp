// Ctrl+C, Ctrl+Break and the console's close as a request to stop the batch
// after the copies in hand, on Windows.

#include "stopsignals.h"

#include <atomic>

#include <windows.h>

namespace quarnel {

namespace {

// The console event that came, plus one, or 0. Lock-free, as the handler
// runs on a thread of its own.
std::atomic<int> g_signal{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a handler's thread sets it");

BOOL WINAPI noteConsoleEvent(DWORD event)
{
    g_signal = int(event) + 1;
    return TRUE; // handled: the batch ends itself
}

} // namespace

void catchStopSignals()
{
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

bool stopSignalled()
{
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void endIfStopSignalled()
{
    if (g_signal.load() == 0)
        return;
    // As Windows ends a console program on Ctrl-C.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace quarnel
