// Stand-in libut: the one call of MATLAB's utility library that plug-ins use, the
// undocumented utIsInterruptPending, declared by each plug-in itself as MATLAB's
// plug-ins must (it is in no MATLAB header). True while an interrupt (Ctrl-C) is
// pending: in the stand-in, from the poll that standin::interrupt_after names on.
#include "standin_host.h"

extern "C" STANDIN_HOST_API bool utIsInterruptPending(void) { return standin::host::poll_interrupt(); }
