// Test-side interface of the stand-in host: build argument arrays, load a plug-in by
// file name, call its mexFunction, and read back how the call ended, its results and
// a record of what it did with host memory.
//
// What the stand-in enforces during a call:
//  - mexErrMsgTxt and mexErrMsgIdAndTxt end the call (they throw a host-private
//    exception that the loader catches); a mexFunction that returns normally after an
//    error was raised is a violation, and so is any other exception leaving mexFunction.
//  - mxCalloc blocks are tracked. A block still held on a normal return is a leak; a
//    second mxFree of a block, or an mxFree of a pointer that mxCalloc never returned,
//    is a violation whenever it happens. After an error the host reclaims every block
//    still held. A freed block becomes inaccessible, so a use after free faults.
//  - A request for host memory (mxCalloc, mxCreateDoubleMatrix) never returns null:
//    one that cannot be met, or the one a test chose to refuse
//    (refuse_allocation_in_next_call), ends the call inside the host with
//    "Out of memory.", as MATLAB's allocator does, and the host reclaims the call's
//    blocks and arrays.
//  - A zero-byte block is an address inside inaccessible pages: reading or writing it
//    faults. Every block is followed by an inaccessible page, so running off its end
//    faults too.
//  - Argument data (real and imaginary parts, sparse indices, the prhs array itself)
//    is read-only and followed by an inaccessible page: a write, or a read past the
//    last element, faults.
//  - Taking the data pointer (mxGetPr, mxGetData) of an array with no readable data
//    (char, cell, struct or function-handle class, or one built without data) is a
//    violation and yields a faulting address; so is mxGetPr of an array that is not
//    of the double class (it yields the real data), and mxGetIr/mxGetJc of a full one.
//  - A normal return must have filled exactly the result slots its call names (slots
//    0 and 1 unless the test says otherwise, see result_rule), each with a real full
//    double array that mxCreateDoubleMatrix_700 created during the call, and all of
//    one shape where the rule asks for that (whether the shape is right is for the
//    test to check). Any other array created during the call and neither returned nor
//    destroyed (mxDestroyArray) is a violation; so is destroying an array that was not
//    created in the call, or destroying one twice. After an error the host destroys
//    every array of the call that is left.
//  - utIsInterruptPending (libut) is MATLAB's way of telling a plug-in that the user
//    pressed Ctrl-C: the test chooses the poll from which it says so (interrupt_after)
//    and reads how often the plug-in asked. The host handles the interrupt when the
//    call ends: it is pending for that call only.
// A fault ends the process with SIGSEGV after a line on standard error that starts
// "stand-in host: memory fault"; tests of faults are death tests.
#pragma once

#include "matrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// ---------------------------------------------------------------- argument arrays

// An array owned by the test. Copies share one host array; it is destroyed with the
// last copy. The host array's data is read-only from the moment it is built.
class array {
public:
    array() = default;
    explicit array(std::shared_ptr<mxArray> handle) : handle_(std::move(handle)) {}
    const mxArray *get() const { return handle_.get(); }

private:
    std::shared_ptr<mxArray> handle_;
};

// A full real array of a numeric class or logical, values in column-major order,
// converted to the class (logical: nonzero is true). Integer classes need values
// that the class holds exactly; single rounds to nearest. rows * cols values.
array full(mxClassID cls, size_t rows, size_t cols, const std::vector<double> &values);

// A full complex array of a numeric class: real and imaginary parts as above.
array full_complex(mxClassID cls, size_t rows, size_t cols, const std::vector<double> &re,
                   const std::vector<double> &im);

// One stored element of a sparse array.
struct sparse_entry {
    size_t row;
    size_t col;
    double re;
    double im = 0.0;
};

// A sparse array of a numeric class or logical (entries in any order, at most one per
// position; a listed zero is stored as such). Unlisted elements are zero.
array sparse(mxClassID cls, size_t rows, size_t cols, const std::vector<sparse_entry> &entries,
             mxComplexity complexity = mxREAL);

// An array of the given class and shape whose data cannot be read: any class, any
// shape (a 2^32-by-1 array needs 64-bit size_t). The arrays of char, cell, struct and
// function-handle class are built this way.
array without_data(mxClassID cls, size_t rows, size_t cols, mxComplexity complexity = mxREAL);

// Shorthands: a real double column (rows-by-1), a real double row (1-by-cols).
array column(const std::vector<double> &values);
array row(const std::vector<double> &values);

// ---------------------------------------------------------------- what a call did

enum class violation_kind {
    leaked_block,         // an mxCalloc block still held on a normal return
    double_free,          // mxFree of a block already freed in this call
    foreign_free,         // mxFree of a pointer that mxCalloc did not return in this call
    returned_after_error, // mexFunction returned normally after an error was raised
    foreign_exception,    // an exception other than the host's left mexFunction
    data_of_dataless,     // data pointer taken of an array with no readable data
    pr_of_non_double,     // mxGetPr of an array not of the double class
    index_of_full,        // mxGetIr or mxGetJc of a full array
    bad_result,           // the result slots not filled as a normal return must
    unreturned_array,     // an array created during the call and not returned
    bad_request,          // an impossible request, e.g. a negative dimension
    foreign_destroy,      // mxDestroyArray of an array not created in this call, or destroyed already
};

const char *name_of(violation_kind kind);

struct violation {
    violation_kind kind;
    std::string what;
};

enum class mem_op { alloc, release };

// One mxCalloc or mxFree. `block` numbers the blocks of one call in the order of their
// mxCalloc, from 0; a release carries the count, size and bytes of its block's mxCalloc.
struct mem_event {
    mem_op op;
    size_t block;
    size_t count;
    size_t size;
    size_t bytes;
};

struct memory_record {
    std::vector<mem_event> events;  // successful mxCalloc and mxFree, in call order
    size_t peak_bytes = 0;          // highest total of bytes in live blocks
    size_t reclaimed_blocks = 0;    // blocks still held when the call ended, reclaimed
    size_t reclaimed_bytes = 0;
    size_t host_allocations = 0;    // requests for host memory (mxCalloc and
                                    // mxCreateDoubleMatrix), a refused one included

    std::vector<mem_event> allocs() const;
    std::vector<mem_event> releases() const;
};

// One call the plug-in made into the host, in order: the function's name and, when
// its array is an argument of the call, that argument's index (else -1).
struct host_call {
    std::string function;
    int argument;
};

// The content of one result slot after a normal return.
struct result_slot {
    bool filled = false;
    mxClassID cls = mxUNKNOWN_CLASS;
    bool complex = false;
    bool sparse = false;
    size_t rows = 0;
    size_t cols = 0;
    std::vector<double> values;  // real part of a full double array, column-major
};

struct call_result {
    enum class ending { returned, error };
    ending how = ending::returned;
    std::string message;      // text of the first error raised (empty if none)
    std::string identifier;   // the identifier it was raised with (mexErrMsgIdAndTxt), or empty
    int errors_raised = 0;    // by mexErrMsgTxt or by the host itself
    bool host_error = false;  // the first error came from the host (e.g. out of memory)
    std::vector<result_slot> results;  // one per result slot; filled on a normal return
    memory_record memory;
    std::vector<violation> violations;
    std::vector<host_call> host_calls;  // every call but utIsInterruptPending, which is counted:
    size_t interrupt_polls = 0;
    size_t reclaimed_arrays = 0;        // arrays of the call the host destroyed after an error

    bool returned() const { return how == ending::returned; }
    bool failed() const { return how == ending::error; }
    bool has(violation_kind kind) const;
    // Real part of result slot k (empty if the slot was not filled).
    std::vector<double> values(size_t k) const;
};

// A readable account of a call result, for test failure messages.
std::string describe(const call_result &r);

// Makes the k-th request for host memory (mxCalloc or mxCreateDoubleMatrix, counted
// from 1) of the next call fail as an exhausted host fails it: the call ends inside the
// host with "Out of memory." (a host error) and the host reclaims everything the call
// took. The choice holds for that one call; k = 0 clears it, and a k beyond the
// requests the call makes changes nothing.
void refuse_allocation_in_next_call(size_t k);

// ---------------------------------------------------------------- the loader

// What a normal return must leave in the result slots: exactly slots 0..count-1
// filled, with one_shape all of one shape. The default is that of kelvara_core and
// kelvara_engine: two results of one shape.
struct result_rule {
    int count = 2;
    bool one_shape = true;
};

// In the next call, the plug-in's poll number `polls` (counted from 1) of
// utIsInterruptPending finds an interrupt pending, and so does every later poll of
// that call; 0, the default, never. The setting holds for that one call.
void interrupt_after(size_t polls);

// A plug-in opened by file name; its mexFunction is found by name.
class plugin {
public:
    explicit plugin(const std::string &file);  // throws std::runtime_error
    ~plugin();
    plugin(const plugin &) = delete;
    plugin &operator=(const plugin &) = delete;

    // Calls mexFunction(nlhs, plhs, nrhs, prhs) with nrhs = args.size(). The result
    // slot array holds max(nlhs, 1) slots, all null on entry, as a host gives it; a
    // normal return is checked against `rule`.
    call_result call(int nlhs, const std::vector<array> &args, result_rule rule = {}) const;

    const std::string &file() const { return file_; }

private:
    std::string file_;
    void *handle_ = nullptr;
    void *entry_ = nullptr;
};

} // namespace standin
