// A plug-in with one fault of each kind the sanitizers report, chosen by its argument:
//   kelvara_fault(0)  returns normally, having done nothing wrong;
//   kelvara_fault(1)  reads the element after the end of a heap block (AddressSanitizer);
//   kelvara_fault(2)  overflows a signed integer (UndefinedBehaviorSanitizer).
// Built for Octave in the sanitized tree only, to show that a fault in a plug-in's own
// frame fails an Octave run there, whatever the settings for Octave's own behaviour.
#include "mex.h"

#include <climits>
#include <vector>

namespace {

__attribute__((noinline)) double kelvara_fault_read_past_end(int past)
{
    std::vector<double> block(4, 1.0);
    const double *p = block.data();
    return p[3 + past];
}

__attribute__((noinline)) int kelvara_fault_overflow(int by)
{
    volatile int largest = INT_MAX;
    return largest + by;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int, mxArray *[], int nrhs,
                                                                    const mxArray *prhs[])
{
    const int mode = nrhs > 0 && mxIsDouble(prhs[0]) ? static_cast<int>(mxGetPr(prhs[0])[0]) : 0;
    volatile double sink = 0.0;
    if (mode == 1)
        sink = kelvara_fault_read_past_end(1);
    else if (mode == 2)
        sink = kelvara_fault_overflow(mode);
    (void)sink;
}
