// A plug-in that breaks the host's rules on request, to show that the stand-in host
// notices each breach. See bad_plugin.h for the behaviours.
#include "bad_plugin.h"

#include "mex.h"

#include <cstdint>
#include <stdexcept>

// Runs one chosen behaviour per call: mexFunction reads a number from its first argument and
// switches on it, with the second argument as the array some behaviours work on. Cases that break
// a bookkeeping rule mostly still fill both result slots and return, so the breach is the only
// thing out of order. Cases that touch memory they must not leave the switch by break and reach
// the closing error, which is raised only if the access went through. No state is kept here
// between calls.
extern "C" bool utIsInterruptPending(void);

namespace {

// Builds a real rows x 1 column counting up from first: column_of(4.0, 3) holds 4, 5, 6. The
// caller owns the array until it is put in a result slot or destroyed.
mxArray *column_of(double first, int rows)
{
    mxArray *a = mxCreateDoubleMatrix(rows, 1, mxREAL);
    double *p = mxGetPr(a);
    for (int i = 0; i < rows; ++i)
        p[i] = first + i;
    return a;
}

// Writes slots 0 and 1 without looking at nlhs, so the call must provide room for two results.
void good_results(mxArray *plhs[])
{
    plhs[0] = column_of(1.0, 3);
    plhs[1] = column_of(4.0, 3);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                                                    const mxArray *prhs[])
{
    (void)nlhs;
    // Needs a non-empty double as first argument; nothing checks this before the read.
    const auto mode = static_cast<int>(mxGetPr(prhs[0])[0]);
    // Null when the call has one argument, so the modes that use operand must be called with two.
    const mxArray *operand = nrhs > 1 ? prhs[1] : nullptr;
    // Volatile, so the compiler must perform the stores and cannot drop the faulting reads that
    // feed them as unused.
    volatile double sink = 0.0;
    switch (mode) {
    case mode_ok: {
        void *b = mxCalloc(3, 8);
        mxFree(b);
        good_results(plhs);
        return;
    }
    case mode_leak:
        mxCalloc(3, 8);
        good_results(plhs);
        return;
    case mode_double_free: {
        void *b = mxCalloc(3, 8);
        mxFree(b);
        mxFree(b);
        good_results(plhs);
        return;
    }
    case mode_free_argument_data:
        mxFree(mxGetData(operand));
        good_results(plhs);
        return;
    case mode_free_stack_address: {
        double local = 1.0;
        mxFree(&local);
        good_results(plhs);
        return;
    }
    case mode_swallow_error:
        try {
            mexErrMsgTxt("swallowed");
        } catch (...) {
        }
        good_results(plhs);
        return;
    case mode_foreign_exception:
        throw std::runtime_error("not the host's");
    case mode_error_after_alloc:
        mxCalloc(3, 8);
        mxCalloc(0, 8);
        // No break follows, because this call does not return; if it did, control would run into
        // the next case.
        mexErrMsgTxt("after two blocks");
    case mode_data_of_argument:
        mxGetData(operand);
        good_results(plhs);
        return;
    case mode_pr_of_argument:
        mxGetPr(operand);
        good_results(plhs);
        return;
    case mode_ir_of_argument:
        mxGetIr(operand);
        mxGetJc(operand);
        good_results(plhs);
        return;
    case mode_one_result:
        plhs[0] = column_of(1.0, 3);
        return;
    case mode_three_results:
        good_results(plhs);
        plhs[2] = column_of(7.0, 3);
        return;
    case mode_third_result_a_row:
        good_results(plhs);
        plhs[2] = mxCreateDoubleMatrix(1, 3, mxREAL);
        return;
    case mode_row_result:
        plhs[0] = column_of(1.0, 3);
        plhs[1] = mxCreateDoubleMatrix(1, 3, mxREAL);
        return;
    case mode_matrix_results:
        plhs[0] = mxCreateDoubleMatrix(3, 2, mxREAL);
        plhs[1] = mxCreateDoubleMatrix(3, 2, mxREAL);
        // Storage is column by column, so index 5 of a 3x2 array is its last element, row 3 of
        // column 2.
        mxGetPr(plhs[1])[5] = 1.0;
        return;
    case mode_complex_result:
        plhs[0] = column_of(1.0, 3);
        plhs[1] = mxCreateDoubleMatrix(3, 1, mxCOMPLEX);
        return;
    case mode_uneven_results:
        plhs[0] = column_of(1.0, 3);
        plhs[1] = column_of(4.0, 2);
        return;
    case mode_same_array_twice:
        plhs[0] = column_of(1.0, 3);
        plhs[1] = plhs[0];
        return;
    case mode_argument_as_result:
        plhs[0] = column_of(1.0, 3);
        plhs[1] = const_cast<mxArray *>(operand);
        return;
    case mode_unreturned_array:
        good_results(plhs);
        column_of(0.0, 1);
        return;
    case mode_huge_request:
        // The product exceeds size_t: with 64 bits it is 2^65 - 4, which would wrap to 2^64 - 4,
        // still far too large to serve.
        mxCalloc(SIZE_MAX / 2, 4);
        good_results(plhs);
        return;
    case mode_negative_dimension:
        mxCreateDoubleMatrix(-1, 1, mxREAL);
        good_results(plhs);
        return;
    // Bytes held go 100, 300, 200, 250, 50, 0, so the peak is 300 although 350 are requested in
    // all.
    case mode_peak: {
        void *a = mxCalloc(100, 1);
        void *b = mxCalloc(200, 1);
        mxFree(a);
        void *c = mxCalloc(50, 1);
        mxFree(b);
        mxFree(c);
        good_results(plhs);
        return;
    }
    case mode_destroy_unreturned:
        mxDestroyArray(column_of(0.0, 1));
        good_results(plhs);
        return;
    case mode_destroy_twice: {
        mxArray *a = column_of(0.0, 1);
        mxDestroyArray(a);
        mxDestroyArray(a);
        good_results(plhs);
        return;
    }
    case mode_destroy_argument:
        mxDestroyArray(const_cast<mxArray *>(operand));
        good_results(plhs);
        return;
    case mode_error_with_id:
        column_of(0.0, 1);
        mexErrMsgIdAndTxt("bad:id", "value %d", 7);
    case mode_poll_interrupt:
        for (int k = 0; k < 5; ++k)
            if (utIsInterruptPending())
                mexErrMsgTxt("interrupted");
        good_results(plhs);
        return;
    case mode_write_argument:
        static_cast<double *>(mxGetData(operand))[0] = 1.0;
        break;
    case mode_read_past_argument:
        // Rows times columns is one past the last index: a 3x1 argument is read at index 3.
        sink = mxGetPr(operand)[mxGetM(operand) * mxGetN(operand)];
        break;
    case mode_read_zero_block:
        sink = static_cast<double *>(mxCalloc(0, 8))[0];
        break;
    case mode_write_zero_block:
        static_cast<double *>(mxCalloc(0, 8))[0] = 1.0;
        break;
    case mode_use_after_free: {
        // Volatile keeps the write after mxFree from being removed as a dead store; the cast only
        // strips that qualifier for the call.
        auto *b = static_cast<volatile double *>(mxCalloc(4, 8));
        mxFree(const_cast<double *>(b));
        b[0] = 1.0;
        break;
    }
    case mode_write_past_block: {
        auto *b = static_cast<volatile unsigned char *>(mxCalloc(16, 1));
        // The block's bytes are 0 to 15, so this is the first one beyond it.
        b[16] = 1;
        break;
    }
    case mode_write_prhs:
        const_cast<const mxArray **>(prhs)[0] = nullptr;
        break;
    case mode_read_dataless:
        sink = static_cast<const volatile double *>(mxGetData(operand))[0];
        break;
    default:
        mexErrMsgTxt("unknown mode");
    }
    (void)sink;
    // Reached only through a break above, so a fault that failed to happen shows up as an ordinary
    // error with its own message.
    mexErrMsgTxt("the faulting access did not fault");
}
