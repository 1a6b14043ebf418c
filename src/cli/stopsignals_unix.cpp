// Ctrl+C, SIGTERM and SIGHUP as a request to stop the batch after the
// copies in hand, on Unix.

#include "stopsignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <signal.h>

namespace quarnel {

namespace {

// The signal that came, or 0. Lock-free, so a handler may set it.
std::atomic<int> g_signal{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler sets it");

void noteSignal(int signal)
{
    g_signal = signal;
}

} // namespace

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a wait for a pipe is interrupted and sees it
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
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
    // Ended by the signal, as without a handler, for whoever waits for us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace quarnel
