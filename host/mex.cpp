// Stand-in libmex: the host's error call.
#include "mex.h"
#include "standin_host.h"

extern "C" void mexErrMsgTxt(const char *message)
{
    standin::host::note_call("mexErrMsgTxt", nullptr);
    standin::host::raise_error(message);
}
