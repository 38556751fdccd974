// Ctrl-C in GNU Octave (interrupt.h). Octave's signal watcher sets octave_signal_caught
// (and, for Ctrl-C, octave_interrupt_state); octave_quit, which Octave's own loops call,
// clears it and handles the signal, throwing where the command is to end. Both come from
// Octave's installed quit.h.
#include "interrupt.h"

#include "mex.h"

#include <octave/quit.h>

#include <cstdlib>

namespace {

// On the calling thread, Octave's interpreter thread, where octave_quit belongs.
bool octave_pending(void *context)
{
    if (octave_signal_caught == 0)
        return false;
    try {
        octave_quit();
    } catch (...) {
        static_cast<interrupt_watch *>(context)->unwinding = std::current_exception();
        return true;
    }
    return false;
}

} // namespace

stop_probe interrupt_probe(interrupt_watch &watch) { return stop_probe{octave_pending, &watch}; }

// The exception is Octave's own object, thrown again: Octave's handlers catch it as
// they would have caught it in Octave's own code.
void end_interrupted(interrupt_watch &watch)
{
    if (watch.unwinding)
        std::rethrow_exception(watch.unwinding);
    mexErrMsgTxt("Interrupted."); // not reached: the probe stops only where Octave threw
    std::abort();
}
