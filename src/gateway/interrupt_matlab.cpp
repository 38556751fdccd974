// Ctrl-C in MATLAB, and in the stand-in host that models it (interrupt.h).
//
// utIsInterruptPending is undocumented and in no MATLAB header: it lives in libut,
// which the MATLAB build links (cmake/KelvaraMex.cmake, docs/matlab.md), and is true
// while a Ctrl-C is pending. MATLAB's interface may be called on its own thread only,
// which is the calling thread the analysis asks the probe on.
#include "interrupt.h"

#include "mex.h"

#include <cstdlib>

extern "C" bool utIsInterruptPending(void);

namespace {

bool matlab_pending(void *) { return utIsInterruptPending(); }

} // namespace

stop_probe interrupt_probe(interrupt_watch &watch) { return stop_probe{matlab_pending, &watch}; }

// An error ends the call and every M function above it, as Ctrl-C does; the interrupt
// stays pending, so that MATLAB also acts on it as it would have (a try/catch around
// the call does not swallow the user's Ctrl-C).
void end_interrupted(interrupt_watch &)
{
    mexErrMsgIdAndTxt("kelvara:interrupted", "Interrupted (Ctrl-C): the call stopped and returned nothing.");
    std::abort(); // not reached: the host ends the call
}
