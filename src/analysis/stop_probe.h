// How a caller asks a long computation to stop before its end (in a host, because the
// user pressed Ctrl-C), without the computation knowing who asks or why. Host-free.
#pragma once

// A question the computation asks now and then, between pieces of work, on the thread
// that called it and never on another: pending(context) is true once the caller wants
// it to stop. A probe without a function is never asked, and the computation runs to
// its end. The pieces are short enough that a run stops within milliseconds of being
// asked, and long enough that asking costs no measurable time.
struct stop_probe {
    bool (*pending)(void *context) = nullptr;
    void *context = nullptr;
};

// How a run that takes a stop probe ended. A run that is `stopped` has released
// whatever it took itself (threads and memory included) and returns with its results
// unfinished: none of them may be used.
enum class run_status { complete, stopped };
