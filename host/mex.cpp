// Stand-in libmex: the host's error calls.
#include "mex.h"
#include "standin_host.h"

#include <cstdarg>
#include <cstdio>

// The call is noted first because raise_error throws and doesn't come back.
extern "C" void mexErrMsgTxt(const char *message)
{
    standin::host::note_call("mexErrMsgTxt", nullptr);
    standin::host::raise_error(message);
}

extern "C" void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    standin::host::note_call("mexErrMsgIdAndTxt", nullptr);
    char message[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut off. The buffer is local, so raise_error must copy it
    // before unwinding.
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    standin::host::raise_error(message, identifier);
}
