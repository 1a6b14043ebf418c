// Ctrl+C, SIGTERM and the console's close as a request to stop the batch
// after the copies in hand.

#include "stopsignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace quarnel {

namespace {

// The signal that came, or 0. Lock-free, so a handler may set it.
std::atomic<int> g_signal{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler sets it");

#ifdef _WIN32
BOOL WINAPI noteConsoleEvent(DWORD event)
{
    g_signal = int(event) + 1;
    return TRUE; // handled: the batch ends itself
}
#else
void noteSignal(int signal)
{
    g_signal = signal;
}
#endif

} // namespace

void catchStopSignals()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a wait for a pipe is interrupted and sees it
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
#endif
}

bool stopSignalled()
{
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void endIfStopSignalled()
{
    const int signal = g_signal.load();
    if (signal == 0)
        return;
#ifdef _WIN32
    // As Windows ends a console program on Ctrl-C.
    ExitProcess(STATUS_CONTROL_C_EXIT);
#else
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
#endif
}

} // namespace quarnel
