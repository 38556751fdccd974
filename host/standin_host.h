// Private interface of the stand-in host between libmx, libmex and the loader.
// Plug-ins never see it: they use mex.h and matrix.h alone.
#pragma once

#include "standin.h"

#include <cstddef>
#include <string>
#include <vector>

#define STANDIN_HOST_API __attribute__((visibility("default")))

namespace standin {
namespace host {

// Thrown by the host to end a call (mexErrMsgTxt, or a request the host cannot meet)
// and caught by the loader. Deliberately not a std::exception.
struct STANDIN_HOST_API call_ended {
    virtual ~call_ended();
};

// Records `message` (and its identifier, "" for none) as the call's error and ends the
// call.
[[noreturn]] STANDIN_HOST_API void raise_error(const char *message, const char *identifier = "");

// One poll of utIsInterruptPending: counts it, and says whether an interrupt is
// pending (interrupt_after).
STANDIN_HOST_API bool poll_interrupt();

// Notes a call into the host for the call log (`a` may be null).
STANDIN_HOST_API void note_call(const char *function, const mxArray *a);

// Bytes of one element of the class's data (0 for classes without readable data).
STANDIN_HOST_API size_t element_size(mxClassID cls);

// Everything an argument array is made of. Data in the class's element type, as bytes:
// full arrays hold rows * cols elements, sparse ones one element per stored entry.
struct array_parts {
    mxClassID cls = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    bool readable = true;
    size_t rows = 0;
    size_t cols = 0;
    std::vector<unsigned char> re;
    std::vector<unsigned char> im;
    std::vector<mwIndex> ir;
    std::vector<mwIndex> jc;
};

// A new argument array with read-only data; throws std::invalid_argument for an
// inconsistent set of parts and std::bad_alloc when it cannot be mapped.
STANDIN_HOST_API mxArray *create_argument(const array_parts &parts);
STANDIN_HOST_API void destroy_argument(mxArray *a);

// The slot arrays of one call.
struct call_frame {
    mxArray **plhs;
    const mxArray **prhs;
};

// Starts a call: result slots for max(nlhs, 1) results, all null; the arguments in a
// read-only prhs array; a fault report on SIGSEGV. Calls do not nest. A normal return
// will be checked against `rule`.
STANDIN_HOST_API call_frame begin_call(int nlhs, const std::vector<const mxArray *> &args, result_rule rule);

// Ends the call: checks what a normal return (`returned`) must leave, reclaims every
// block and array of the call, and hands back the record.
STANDIN_HOST_API call_result end_call(bool returned, bool foreign_exception,
                                      const std::string &exception_what);

} // namespace host
} // namespace standin
