// Stand-in libmx: host arrays, call-scoped memory and the record of one call.
//
// Every piece of data the host hands out lives in its own mapping, placed so that
// its last byte is followed by an inaccessible page. Argument data is mapped
// read-only. Zero-byte blocks and the data of arrays without readable data are
// addresses inside inaccessible pages. A freed block's pages are made inaccessible
// and kept until the call ends, so that a use after free faults and a second free
// of the same address is recognised.
#include "standin_host.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

// ---------------------------------------------------------------- arrays

struct mxArray_standin {
    mxClassID cls = mxUNKNOWN_CLASS;
    bool complex = false;
    bool sparse = false;
    // When false, re.data and im.data are faulting addresses with no mapping behind them.
    bool readable = false;
    bool created = false;  // by mxCreateDoubleMatrix_700 during a call
    size_t rows = 0;
    size_t cols = 0;
    struct region {
        // Null when nothing was mapped, as for zero bytes. data can still be set then, so base and
        // not data tells whether there is something to unmap.
        unsigned char *base = nullptr;  // the whole mapping, guard page included
        size_t length = 0;
        void *data = nullptr;           // first byte of the data
        // The size asked for, without alignment padding or rounding to whole pages.
        size_t bytes = 0;
    } re, im, ir, jc;
};

namespace standin {
namespace host {

call_ended::~call_ended() = default;

namespace {

using region = mxArray_standin::region;

[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// For misuse of the host itself and failures it can't continue from. It aborts instead of
// throwing, so a plug-in that catches exceptions can't hide the problem. Faults the host can
// survive go to violate.
void fatal(const char *format, ...)
{
    std::fputs("stand-in host: ", stderr);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Cuts the text at 511 characters, which matters when a long error message is quoted in a
// violation.
std::string format_text(const char *format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

size_t page_size()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// Rounds v up to a multiple of m (a power of two); false on overflow.
bool round_up(size_t v, size_t m, size_t *out)
{
    // Tests before adding, since v + m - 1 could wrap round to a small number and pass for a valid
    // size.
    if (v > SIZE_MAX - (m - 1))
        return false;
    *out = (v + m - 1) & ~(m - 1);
    return true;
}

// A fresh address inside inaccessible pages: any read or write through it faults.
// The addresses are never handed out twice.
void *faulting_address()
{
    static unsigned char *chunk = nullptr;
    static size_t used = 0;
    const size_t chunk_size = size_t{1} << 20;
    // A chunk of 1 MiB in steps of 16 bytes gives 65536 addresses. A used-up chunk is left mapped,
    // so its addresses go on faulting and the system can't reuse them for something readable.
    if (chunk == nullptr || used == chunk_size) {
        void *p = mmap(nullptr, chunk_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            fatal("cannot reserve inaccessible pages");
        chunk = static_cast<unsigned char *>(p);
        used = 0;
    }
    void *address = chunk + used;
    used += 16;
    return address;
}

// Maps `bytes` of zero-filled memory aligned to `align`, ending where an inaccessible
// page begins (up to the rounding to `align`). Zero bytes give a faulting address.
bool map_region(size_t bytes, size_t align, region *r)
{
    *r = region{};
    r->bytes = bytes;
    if (bytes == 0) {
        r->data = faulting_address();
        return true;
    }
    const size_t page = page_size();
    size_t padded = 0, body = 0;
    // The size is rounded to the alignment, then to whole pages, and must still leave room for the
    // guard page. Each step can overflow and reports failure as a refused mapping does.
    if (!round_up(bytes, align, &padded) || !round_up(padded, page, &body) || body > SIZE_MAX - page)
        return false;
    void *p = mmap(nullptr, body + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    r->base = static_cast<unsigned char *>(p);
    r->length = body + page;
    if (mprotect(r->base + body, page, PROT_NONE) != 0)
        fatal("cannot protect a guard page");
    // Places the data at the end of the body. With 4096-byte pages, 20 bytes aligned to 16 are
    // padded to 32 and start at offset 4064, so 12 spare bytes lie before the guard page. A size
    // that is a multiple of align leaves none, and the first byte past the end faults.
    r->data = r->base + (body - padded);
    return true;
}

// Leaves out the last page, which must stay inaccessible whatever prot is. Regions without a
// mapping are skipped.
void protect(const region &r, int prot)
{
    if (r.base != nullptr && mprotect(r.base, r.length - page_size(), prot) != 0)
        fatal("cannot change the protection of host memory");
}

// Resets the region, so unmapping it again does nothing. release_array relies on this for parts
// that were never mapped.
void unmap(region *r)
{
    if (r->base != nullptr)
        munmap(r->base, r->length);
    *r = region{};
}

void release_array(mxArray *a)
{
    unmap(&a->re);
    unmap(&a->im);
    unmap(&a->ir);
    unmap(&a->jc);
    delete a;
}

// Holds arguments and created arrays alike. A pointer from the plug-in is looked up here by
// address before it is followed, so a stale or wild one is never dereferenced.
std::set<const mxArray *> &live_arrays()
{
    static std::set<const mxArray *> arrays;
    return arrays;
}

const char *class_name(mxClassID cls)
{
    switch (cls) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxVOID_CLASS: return "void";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    case mxFUNCTION_CLASS: return "function_handle";
    case mxUNKNOWN_CLASS: break;
    }
    return "unknown";
}

bool is_numeric(mxClassID cls)
{
    // The range test depends on the order of mxClassID, where the integer classes lie together
    // from mxINT8_CLASS to mxUINT64_CLASS.
    return cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS || (cls >= mxINT8_CLASS && cls <= mxUINT64_CLASS);
}

// ---------------------------------------------------------------- the call

struct block {
    size_t id;
    size_t count;
    size_t size;
    size_t bytes;
    // A plain description of the mapping. Copying a block doesn't copy the memory, and end_call is
    // what unmaps it.
    region mem;
    bool live;
};

// All state of the one call in progress. begin_call starts from a fresh session and end_call
// resets it, so nothing carries over. The destructor releases no mappings or arrays, so end_call
// must do that before the reset.
struct session {
    bool active = false;
    std::vector<const mxArray *> args;
    region plhs_mem, prhs_mem;
    mxArray **plhs = nullptr;
    // At least 1, even when the caller asks for no results.
    int nslots = 0;
    result_rule rule;
    // Keyed by the address handed out. Freed blocks keep their address range until the call ends,
    // so no later block can get the same key.
    std::map<const void *, block> blocks;  // freed ones too, until the call ends
    size_t next_block = 0;
    size_t live_bytes = 0;
    std::vector<mxArray *> created;  // those not destroyed yet
    size_t interrupt_at = 0;         // the poll from which an interrupt is pending; 0 never
    size_t refused_allocation = 0;   // the request for host memory to refuse, from 1; 0 none
    call_result record;
    struct sigaction old_segv, old_bus;
};

session &current()
{
    static session s;
    return s;
}

// The test's choice for the next call (interrupt_after).
size_t &next_interrupt()
{
    static size_t polls = 0;
    return polls;
}

// The request for host memory that the next call is to refuse (0: none).
size_t &refusal_for_next_call()
{
    static size_t k = 0;
    return k;
}

session &active_session(const char *function)
{
    session &s = current();
    if (!s.active)
        fatal("%s called outside a call of a plug-in", function);
    return s;
}

// Gives the first match, so an array passed twice is reported under its lower position. -1 means
// it isn't an argument.
int argument_index(const session &s, const mxArray *a)
{
    for (size_t i = 0; i < s.args.size(); ++i)
        if (s.args[i] == a)
            return static_cast<int>(i);
    return -1;
}

// Gives text such as "argument 0 (sparse double 3x2)". It reads the fields of a, so the caller
// must know that a is live.
std::string describe_array(const session &s, const mxArray *a)
{
    const int arg = argument_index(s, a);
    const std::string who = arg >= 0 ? format_text("argument %d", arg)
                                     : a->created ? std::string("a created array") : std::string("an array");
    return format_text("%s (%s%s%s %zux%zu%s)", who.c_str(), a->complex ? "complex " : "",
                       a->sparse ? "sparse " : "", class_name(a->cls), a->rows, a->cols,
                       a->readable ? "" : ", no readable data");
}

// Only records. The call goes on, so one call can collect several violations.
void violate(violation_kind kind, std::string what)
{
    session &s = current();
    s.record.violations.push_back({kind, std::move(what)});
}

// The array behind `a`, which must be a live array.
const mxArray *checked(const char *function, const mxArray *a)
{
    note_call(function, a);
    // Looks the address up without reading through it. An unknown one aborts, because there is no
    // array to answer for.
    if (live_arrays().count(a) == 0)
        fatal("%s was given %p, which is no live array", function, static_cast<const void *>(a));
    return a;
}

[[noreturn]] void raise_host_error(const char *message)
{
    session &s = current();
    // Must be tested before raise_error adds to the count. The flag describes the first error, so
    // a host error that follows one raised by the plug-in doesn't set it.
    if (s.record.errors_raised == 0)
        s.record.host_error = true;
    raise_error(message);
}

// Counts a request for host memory, and refuses it, as an exhausted host would, when
// it is the one the test chose.
void count_allocation(session &s)
{
    // Requests count from 1 and are counted before they are tried, including those that fail. With
    // refused_allocation at 2 the second request fails and the third is tried again; 0 never
    // matches.
    if (++s.record.memory.host_allocations == s.refused_allocation)
        raise_host_error("Out of memory.");
}

void on_fault(int, siginfo_t *info, void *)
{
    // Only async-signal-safe calls here. The handlers that were in place before the
    // call are put back, so the faulting access, executed again on return, goes to
    // them: the default action ends the process with the signal, and a handler of the
    // program's own (a sanitizer's, a fuzzer's) reports the fault as it would any other.
    session &s = current();
    sigaction(SIGSEGV, &s.old_segv, nullptr);
    sigaction(SIGBUS, &s.old_bus, nullptr);
    char line[128] = "stand-in host: memory fault at 0x";
    size_t n = std::strlen(line);
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    // Writes the address from the highest hex digit down, since printf isn't async-signal-safe.
    // With 64-bit addresses that is 16 digits, and 33 + 16 + 30 characters fit in the 128-byte
    // line.
    for (int shift = static_cast<int>(sizeof address * 8) - 4; shift >= 0; shift -= 4)
        line[n++] = "0123456789abcdef"[(address >> shift) & 0xf];
    const char tail[] = " during a call of the plug-in\n";
    std::memcpy(line + n, tail, sizeof tail - 1);
    n += sizeof tail - 1;
    ssize_t written = write(STDERR_FILENO, line, n);
    (void)written;
}

// Saves the previous handlers in the session, so it must run after begin_call has reset the
// session, or they would be lost.
void install_fault_report(session &s)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    sa.sa_flags = static_cast<int>(SA_SIGINFO); // unsigned on some targets
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &s.old_segv);
    sigaction(SIGBUS, &sa, &s.old_bus);
}

void remove_fault_report(session &s)
{
    sigaction(SIGSEGV, &s.old_segv, nullptr);
    sigaction(SIGBUS, &s.old_bus, nullptr);
}

// Copies what the tests look at, because the array is released before the call's result is handed
// out. values stays empty for sparse, non-double and empty arrays.
result_slot read_slot(const mxArray *a)
{
    result_slot r;
    r.filled = true;
    r.cls = a->cls;
    r.complex = a->complex;
    r.sparse = a->sparse;
    r.rows = a->rows;
    r.cols = a->cols;
    if (a->cls == mxDOUBLE_CLASS && !a->sparse && a->readable && a->re.bytes > 0) {
        const auto *v = static_cast<const double *>(a->re.data);
        r.values.assign(v, v + a->re.bytes / sizeof(double));
    }
    return r;
}

// What a normal return must leave in the result slots: exactly the rule's slots
// 0..count-1 filled, each with a distinct real full double array created in this call,
// with one_shape all of one shape (two columns of equal height for kelvara_core,
// count-by-C arrays for kelvara_engine). Whether that shape is the right one is for
// the tests to say.
void check_results(session &s, call_result &r)
{
    const int want = s.rule.count;
    r.results.assign(static_cast<size_t>(s.nslots), result_slot{});
    // Slots that don't exist are reported once here, since the loop below only visits the slots
    // there are.
    if (s.nslots < want)
        violate(violation_kind::bad_result, format_text("normal return with room for %d result(s); exactly %d must be filled",
                                                        s.nslots, want));
    std::set<const mxArray *> returned;
    for (int i = 0; i < s.nslots; ++i) {
        const mxArray *a = s.plhs[i];
        if (a == nullptr) {
            if (i < want)
                violate(violation_kind::bad_result, format_text("result slot %d left empty on a normal return", i));
            continue;
        }
        if (i >= want)
            violate(violation_kind::bad_result,
                    format_text("result slot %d filled; a normal return fills exactly slots 0 to %d", i, want - 1));
        // A slot can hold any bit pattern, so it is compared by address with the created arrays
        // first. Only if it is some other live array is it described by reading its fields;
        // otherwise just the pointer is printed.
        if (std::find(s.created.begin(), s.created.end(), a) == s.created.end()) {
            if (live_arrays().count(a) != 0)
                violate(violation_kind::bad_result,
                        format_text("result slot %d holds %s, not an array created in the call", i,
                                    describe_array(s, a).c_str()));
            else
                violate(violation_kind::bad_result,
                        format_text("result slot %d holds %p, which is no array", i, static_cast<const void *>(a)));
            continue;
        }
        // insert reports false if the array was already seen. The second slot then stays unfilled
        // in the record.
        if (!returned.insert(a).second) {
            violate(violation_kind::bad_result, format_text("result slot %d holds the array of an earlier slot", i));
            continue;
        }
        // Recorded before the class check, so a result of the wrong kind is both visible to the
        // tests and reported.
        r.results[static_cast<size_t>(i)] = read_slot(a);
        if (a->cls != mxDOUBLE_CLASS || a->complex || a->sparse)
            violate(violation_kind::bad_result, format_text("result slot %d holds %s, not a real full double array",
                                                            i, describe_array(s, a).c_str()));
    }
    if (s.rule.one_shape)
        for (size_t i = 1; i < r.results.size(); ++i) {
            // Each slot is compared with slot 0 only, and unfilled slots are passed over because
            // they have been reported already.
            const result_slot &first = r.results[0], &other = r.results[i];
            if (first.filled && other.filled && (first.rows != other.rows || first.cols != other.cols))
                violate(violation_kind::bad_result,
                        format_text("results of %zux%zu and %zux%zu differ in shape", first.rows, first.cols,
                                    other.rows, other.cols));
        }
    // s.created holds only arrays not yet destroyed, so a temporary array that the plug-in
    // destroyed itself isn't reported.
    for (const mxArray *a : s.created)
        if (returned.count(a) == 0)
            violate(violation_kind::unreturned_array,
                    format_text("%s created in the call and not returned", describe_array(s, a).c_str()));
}

} // namespace

// ---------------------------------------------------------------- private interface

void raise_error(const char *message, const char *identifier)
{
    session &s = active_session("mexErrMsgTxt");
    ++s.record.errors_raised;
    // Only the first error's text is kept, but each one is counted. end_call uses the count to
    // notice a plug-in that caught call_ended and then returned normally.
    if (s.record.errors_raised == 1) {
        s.record.message = message != nullptr ? message : "";
        s.record.identifier = identifier != nullptr ? identifier : "";
    }
    // Unwinds through the plug-in to plugin::call, running the destructors of its C++ objects on
    // the way.
    throw call_ended();
}

bool poll_interrupt()
{
    session &s = active_session("utIsInterruptPending");
    ++s.record.interrupt_polls;
    // Once pending, the interrupt stays pending. With interrupt_at at 3, polls 1 and 2 give false
    // and every later one gives true.
    return s.interrupt_at != 0 && s.record.interrupt_polls >= s.interrupt_at;
}

// Does nothing outside a call. An index of -1 stands both for a function without an array and for
// an array that isn't an argument.
void note_call(const char *function, const mxArray *a)
{
    session &s = current();
    if (s.active)
        s.record.host_calls.push_back({function, a != nullptr ? argument_index(s, a) : -1});
}

// 0 marks a class whose elements can't be stored here, which create_argument refuses for readable
// arrays.
size_t element_size(mxClassID cls)
{
    switch (cls) {
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
    case mxINT8_CLASS: case mxUINT8_CLASS: return 1;
    case mxLOGICAL_CLASS: return sizeof(mxLogical);
    default: return 0;
    }
}

// Checks that the parts agree with each other before anything is allocated, so a refusal has
// nothing to undo. What it accepts can be read by a plug-in within the bounds its shape promises.
mxArray *create_argument(const array_parts &parts)
{
    const size_t esize = element_size(parts.cls);
    if (parts.readable) {
        if (esize == 0)
            throw std::invalid_argument("stand-in host: an array of this class has no readable data");
        if (parts.complex && !is_numeric(parts.cls))
            throw std::invalid_argument("stand-in host: only numeric arrays can be complex");
        size_t stored = 0;
        if (parts.sparse) {
            // The size is compared first, which ensures that jc has an element before front is
            // read.
            if (parts.jc.size() != parts.cols + 1 || parts.jc.front() != 0)
                throw std::invalid_argument("stand-in host: sparse column starts do not match the shape");
            for (size_t c = 0; c < parts.cols; ++c)
                if (parts.jc[c + 1] < parts.jc[c])
                    throw std::invalid_argument("stand-in host: sparse column starts decrease");
            // Column starts begin at 0 and don't decrease, so the last one is the number of stored
            // elements and can't be negative.
            stored = static_cast<size_t>(parts.jc.back());
            if (parts.ir.size() != stored)
                throw std::invalid_argument("stand-in host: sparse row indices do not match the column starts");
            for (mwIndex i : parts.ir)
                if (i < 0 || static_cast<size_t>(i) >= parts.rows)
                    throw std::invalid_argument("stand-in host: sparse row index out of range");
        } else {
            if (parts.cols != 0 && parts.rows > SIZE_MAX / parts.cols)
                throw std::invalid_argument("stand-in host: shape too large for data");
            stored = parts.rows * parts.cols;
        }
        // The division comes first so that stored * esize in the comparisons after it can't
        // overflow.
        if (stored > SIZE_MAX / esize || parts.re.size() != stored * esize ||
            parts.im.size() != (parts.complex ? stored * esize : 0))
            throw std::invalid_argument("stand-in host: data does not match the shape and class");
    } else if (!parts.re.empty() || !parts.im.empty() || !parts.ir.empty() || !parts.jc.empty() || parts.sparse) {
        throw std::invalid_argument("stand-in host: an array without readable data takes no data");
    }

    auto *a = new mxArray_standin;
    a->cls = parts.cls;
    a->complex = parts.complex;
    a->sparse = parts.sparse;
    a->readable = parts.readable;
    a->rows = parts.rows;
    a->cols = parts.cols;
    const auto fill = [a](const void *src, size_t bytes, size_t align, region *r) {
        if (!map_region(bytes, align, r)) {
            // Frees the parts mapped so far together with the array. It isn't in live_arrays yet,
            // so no entry is left behind.
            release_array(a);
            throw std::bad_alloc();
        }
        if (bytes > 0)
            std::memcpy(r->data, src, bytes);
        // Made read-only only after the copy. A plug-in that writes to an argument then faults at
        // the write.
        protect(*r, PROT_READ);
    };
    if (parts.readable) {
        // Aligning to the element size leaves no padding, because the data is a whole number of
        // elements. Reading one element too many therefore faults.
        fill(parts.re.data(), parts.re.size(), esize, &a->re);
        if (parts.complex)
            fill(parts.im.data(), parts.im.size(), esize, &a->im);
        if (parts.sparse) {
            fill(parts.ir.data(), parts.ir.size() * sizeof(mwIndex), sizeof(mwIndex), &a->ir);
            fill(parts.jc.data(), parts.jc.size() * sizeof(mwIndex), sizeof(mwIndex), &a->jc);
        }
    } else {
        a->re.data = faulting_address();
        a->im.data = faulting_address();
    }
    // Comes last, when nothing more can fail in mapping, so that a listed array is complete.
    live_arrays().insert(a);
    return a;
}

void destroy_argument(mxArray *a)
{
    // The plug-in may still be reading the array, so its owner must keep it until the call is
    // over.
    if (current().active)
        fatal("an argument array destroyed during a call");
    if (live_arrays().erase(a) == 0)
        fatal("destroying %p, which is no live array", static_cast<void *>(a));
    release_array(a);
}

// Prepares the session, the two pointer arrays and the fault handlers. Each successful begin_call
// must be followed by end_call, which removes the handlers and allows the next call.
call_frame begin_call(int nlhs, const std::vector<const mxArray *> &args, result_rule rule)
{
    session &s = current();
    if (s.active)
        fatal("calls of plug-ins do not nest");
    s = session{};
    for (const mxArray *a : args)
        if (live_arrays().count(a) == 0)
            fatal("an argument is no live array");
    s.args = args;
    // Slot 0 can be written even when nlhs is 0, as a plug-in may always return one result. A
    // write past the last slot hits the guard page.
    s.nslots = std::max(nlhs, 1);
    s.rule = rule;
    // Takes over both test settings and clears them, so each applies to one call and not to those
    // after it.
    s.interrupt_at = next_interrupt();
    next_interrupt() = 0;
    s.refused_allocation = refusal_for_next_call();
    refusal_for_next_call() = 0;
    if (!map_region(static_cast<size_t>(s.nslots) * sizeof(mxArray *), alignof(mxArray *), &s.plhs_mem))
        fatal("cannot map the result slots");
    s.plhs = static_cast<mxArray **>(s.plhs_mem.data);
    if (!map_region(args.size() * sizeof(const mxArray *), alignof(const mxArray *), &s.prhs_mem))
        fatal("cannot map the argument slots");
    if (!args.empty())
        std::memcpy(s.prhs_mem.data, args.data(), args.size() * sizeof(const mxArray *));
    // The plug-in can read the argument pointers but faults if it replaces one.
    protect(s.prhs_mem, PROT_READ);
    install_fault_report(s);
    // Set last, so that nothing counts as inside the call until the slots and handlers are ready.
    s.active = true;
    return {s.plhs, static_cast<const mxArray **>(s.prhs_mem.data)};
}

// Closes the call: restores the handlers, records violations, then releases blocks, created arrays
// and slots. violate writes to the session's record, so all checks must come before the record is
// moved out.
call_result end_call(bool returned, bool foreign_exception, const std::string &exception_what)
{
    session &s = active_session("end of call");
    remove_fault_report(s);
    call_result &r = s.record;
    r.how = returned ? call_result::ending::returned : call_result::ending::error;
    if (foreign_exception)
        violate(violation_kind::foreign_exception,
                "an exception that is not the host's left mexFunction: " + exception_what);
    // Happens when the plug-in swallows the call_ended exception. The ending is still recorded as
    // a normal return, and the result checks below still run.
    if (returned && r.errors_raised > 0)
        violate(violation_kind::returned_after_error,
                format_text("mexFunction returned normally after %d error(s) were raised, the first \"%s\"",
                            r.errors_raised, r.message.c_str()));

    for (auto &entry : s.blocks) {
        block &b = entry.second;
        // A block still held counts as reclaimed in either case, but is a violation only on a
        // normal return. After an error the host is expected to clean up.
        if (b.live) {
            if (returned)
                violate(violation_kind::leaked_block,
                        format_text("block %zu (%zu x %zu = %zu bytes) still held on a normal return", b.id, b.count,
                                    b.size, b.bytes));
            ++r.memory.reclaimed_blocks;
            r.memory.reclaimed_bytes += b.bytes;
        }
        // Freed blocks are unmapped here too, since mxFree only made them inaccessible.
        unmap(&b.mem);
    }

    // Must run before the created arrays are released, because it reads their shapes and values.
    if (returned)
        check_results(s, r);
    else
        r.reclaimed_arrays = s.created.size();
    for (mxArray *a : s.created) {
        live_arrays().erase(a);
        release_array(a);
    }

    // Moves the record out before the session is reset, since r refers to a member of that
    // session.
    call_result out = std::move(r);
    unmap(&s.plhs_mem);
    unmap(&s.prhs_mem);
    s = session{};
    return out;
}

} // namespace host

void interrupt_after(size_t polls) { host::next_interrupt() = polls; }

void refuse_allocation_in_next_call(size_t k) { host::refusal_for_next_call() = k; }

} // namespace standin

// ---------------------------------------------------------------- the array interface

using namespace standin;
using namespace standin::host;

extern "C" {

size_t mxGetM(const mxArray *a) { return checked("mxGetM", a)->rows; }

size_t mxGetN(const mxArray *a) { return checked("mxGetN", a)->cols; }

bool mxIsDouble(const mxArray *a) { return checked("mxIsDouble", a)->cls == mxDOUBLE_CLASS; }

bool mxIsComplex(const mxArray *a) { return checked("mxIsComplex", a)->complex; }

bool mxIsSparse(const mxArray *a) { return checked("mxIsSparse", a)->sparse; }

mxClassID mxGetClassID(const mxArray *a) { return checked("mxGetClassID", a)->cls; }

// An array without readable data yields an address that faults on first use, so asking is recorded
// and using it ends in a fault. A readable non-double array is recorded too, but its real data
// pointer is returned.
double *mxGetPr(const mxArray *a)
{
    const mxArray *x = checked("mxGetPr", a);
    session &s = active_session("mxGetPr");
    if (!x->readable) {
        violate(violation_kind::data_of_dataless, "mxGetPr of " + describe_array(s, x));
        return static_cast<double *>(faulting_address());
    }
    if (x->cls != mxDOUBLE_CLASS)
        violate(violation_kind::pr_of_non_double, "mxGetPr of " + describe_array(s, x));
    return static_cast<double *>(x->re.data);
}

void *mxGetData(const mxArray *a)
{
    const mxArray *x = checked("mxGetData", a);
    session &s = active_session("mxGetData");
    if (!x->readable) {
        violate(violation_kind::data_of_dataless, "mxGetData of " + describe_array(s, x));
        return faulting_address();
    }
    return x->re.data;
}

// A full array has no row indices, so the request is recorded and the pointer returned faults when
// used. A sparse array with no entries also gets a faulting address, but without a violation.
mwIndex *mxGetIr_700(const mxArray *a)
{
    const mxArray *x = checked("mxGetIr", a);
    session &s = active_session("mxGetIr");
    if (!x->sparse) {
        violate(violation_kind::index_of_full, "mxGetIr of " + describe_array(s, x));
        return static_cast<mwIndex *>(faulting_address());
    }
    return static_cast<mwIndex *>(x->ir.data);
}

mwIndex *mxGetJc_700(const mxArray *a)
{
    const mxArray *x = checked("mxGetJc", a);
    session &s = active_session("mxGetJc");
    if (!x->sparse) {
        violate(violation_kind::index_of_full, "mxGetJc of " + describe_array(s, x));
        return static_cast<mwIndex *>(faulting_address());
    }
    return static_cast<mwIndex *>(x->jc.data);
}

// Gives each block its own mapping and records it. Failures end the call through raise_host_error,
// so the plug-in never sees a null pointer.
void *mxCalloc(size_t n, size_t size)
{
    note_call("mxCalloc", nullptr);
    session &s = active_session("mxCalloc");
    count_allocation(s);
    // Checked before n * size is formed, because a wrapped product would give a block much smaller
    // than requested.
    if (size != 0 && n > SIZE_MAX / size)
        raise_host_error("Out of memory.");
    block b{s.next_block, n, size, n * size, region{}, true};
    if (!map_region(b.bytes, 16, &b.mem))
        raise_host_error("Out of memory.");
    // Advanced only once the mapping has succeeded, so refused requests leave no gap in the block
    // numbers.
    ++s.next_block;
    void *p = b.mem.data;
    s.blocks.emplace(p, b);
    // Counts the bytes requested, not the pages mapped. Arrays from mxCreateDoubleMatrix_700
    // aren't part of this total or of the peak.
    s.live_bytes += b.bytes;
    s.record.memory.peak_bytes = std::max(s.record.memory.peak_bytes, s.live_bytes);
    s.record.memory.events.push_back({mem_op::alloc, b.id, b.count, b.size, b.bytes});
    return p;
}

void mxFree(void *p)
{
    note_call("mxFree", nullptr);
    session &s = active_session("mxFree");
    if (p == nullptr)
        return;
    // Finds a block only by the exact address that mxCalloc returned. A pointer into the middle of
    // a block is recorded as a foreign free, and nothing is released.
    const auto it = s.blocks.find(p);
    if (it == s.blocks.end()) {
        violate(violation_kind::foreign_free, format_text("mxFree(%p): no block from mxCalloc in this call", p));
        return;
    }
    block &b = it->second;
    if (!b.live) {
        violate(violation_kind::double_free,
                format_text("mxFree of block %zu (%zu bytes), which was already freed", b.id, b.bytes));
        return;
    }
    // The entry stays in the map with live cleared, which is how a second mxFree of the same
    // address is told from a foreign one.
    b.live = false;
    s.live_bytes -= b.bytes;
    s.record.memory.events.push_back({mem_op::release, b.id, b.count, b.size, b.bytes});
    // Gives the physical pages back but keeps the address range mapped and inaccessible, so a
    // later use faults. Zero-byte blocks have no mapping and already fault.
    if (b.mem.base != nullptr) {
        madvise(b.mem.base, b.mem.length, MADV_DONTNEED);
        protect(b.mem, PROT_NONE);
    }
}

mxArray *mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity)
{
    note_call("mxCreateDoubleMatrix", nullptr);
    session &s = active_session("mxCreateDoubleMatrix");
    // mwSize is signed, so this must come before the casts to size_t, which would turn -1 into a
    // huge count. The violation is recorded first because raise_host_error throws.
    if (m < 0 || n < 0) {
        violate(violation_kind::bad_request, format_text("mxCreateDoubleMatrix(%d, %d)", m, n));
        raise_host_error("mxCreateDoubleMatrix: dimensions must not be negative.");
    }
    count_allocation(s);
    const auto rows = static_cast<size_t>(m), cols = static_cast<size_t>(n);
    // Dividing by both cols and the element size covers the whole product rows * cols * 8 computed
    // below. Zero columns skip the test and give an empty array.
    if (cols != 0 && rows > SIZE_MAX / cols / sizeof(double))
        raise_host_error("Out of memory.");
    auto *a = new mxArray_standin;
    a->cls = mxDOUBLE_CLASS;
    a->complex = complexity == mxCOMPLEX;
    a->readable = true;
    a->created = true;
    a->rows = rows;
    a->cols = cols;
    const size_t bytes = rows * cols * sizeof(double);
    if (!map_region(bytes, sizeof(double), &a->re) ||
        (a->complex && !map_region(bytes, sizeof(double), &a->im))) {
        // Also releases the real part if only the imaginary one failed. The array isn't listed
        // anywhere yet, so it must be freed before the exception leaves.
        release_array(a);
        raise_host_error("Out of memory.");
    }
    live_arrays().insert(a);
    // Puts the array under the call's care. It stays here until mxDestroyArray or end_call
    // releases it, even if the plug-in returns it.
    s.created.push_back(a);
    return a;
}

void mxDestroyArray(mxArray *a)
{
    note_call("mxDestroyArray", a);
    session &s = active_session("mxDestroyArray");
    // Searches only arrays created in this call. An argument, a null pointer or an array already
    // destroyed is recorded as a violation and left untouched.
    const auto it = std::find(s.created.begin(), s.created.end(), a);
    if (it == s.created.end()) {
        violate(violation_kind::foreign_destroy,
                format_text("mxDestroyArray(%p): no array created in this call and not yet destroyed",
                            static_cast<void *>(a)));
        return;
    }
    // Removed from both lists before release, so end_call doesn't free it again and checked
    // refuses later uses of the pointer.
    s.created.erase(it);
    live_arrays().erase(a);
    release_array(a);
}

} // extern "C"
