// How a long call stops when the user presses Ctrl-C, in every host.
//
// A gateway hands interrupt_probe(watch) to the analysis, which asks it between pieces
// of work on the calling thread (the host's own), never on a worker thread. Once it
// says stop, the analysis returns run_status::stopped within milliseconds, its worker
// threads joined and its own memory freed. The gateway then frees every block it took
// and destroys every array it created, and calls end_interrupted(watch), which ends the
// call as the host ends an interrupted command: no result is returned, and the host is
// back at its prompt.
//
// One source per host defines these; cmake/KelvaraMex.cmake (and the Octave package)
// builds each plug-in with its host's:
//  - interrupt_octave.cpp, for GNU Octave: the probe looks at octave_signal_caught,
//    which Octave sets for Ctrl-C (and for other signals, SIGTERM among them), and then
//    lets Octave handle the signal as its own loops do (octave_quit). Where Octave
//    unwinds (an interrupt_exception for Ctrl-C, its exit for SIGTERM), the probe keeps
//    the exception and says stop, and end_interrupted throws it on: Octave unwinds from
//    the gateway exactly as from its own interrupted code. A signal that Octave handles
//    without unwinding lets the call go on.
//  - interrupt_matlab.cpp, for MATLAB and the stand-in host, which models it: the probe
//    asks utIsInterruptPending (libut), and end_interrupted raises the error
//    "kelvara:interrupted", which ends the call and every M function calling it. The
//    interrupt is left pending, for MATLAB to act on as it does after any Ctrl-C.
#pragma once

#include "stop_probe.h"

#include <exception>

struct interrupt_watch {
    std::exception_ptr unwinding; // what the host threw while it handled the signal (Octave)
};

// The probe of this host for one call, with `watch` as its context.
stop_probe interrupt_probe(interrupt_watch &watch);

// Ends a call that the probe stopped, once the gateway has released what it took.
[[noreturn]] void end_interrupted(interrupt_watch &watch);
