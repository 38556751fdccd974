// The loader: argument builders, opening a plug-in by file name, finding mexFunction
// by name and calling it.
#include "standin.h"
#include "standin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace standin {

namespace {

using entry_point = void (*)(int, mxArray **, int, const mxArray **);

// Hands ownership of a to a shared handle. When the last copy of the handle goes, destroy_argument
// runs, and that aborts the process while a call is active, so arguments must outlive the call
// they are passed to.
array adopt(mxArray *a)
{
    return array(std::shared_ptr<mxArray>(a, host::destroy_argument));
}

// Appends the bytes of v in the machine's own order. They go through a local byte array, so
// nothing is assumed about the alignment of the end of out.
template <typename T>
void put(std::vector<unsigned char> &out, T v)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof v);
    out.insert(out.end(), bytes, bytes + sizeof v);
}

// v as an integer class that holds it exactly.
template <typename T>
T exact_integer(double v)
{
    // Both bounds are powers of two, which a double holds exactly. For int8_T, digits is 7, so the
    // accepted range is -128 up to but not including 128. For uint64_T the largest value has no
    // exact double, so the upper bound 2^64 has to be exclusive.
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double low = std::numeric_limits<T>::is_signed ? -limit : 0.0;
    // The range test is written as a negation so that NaN, for which both comparisons are false,
    // is refused. It also comes before the cast below, because converting an out-of-range double
    // to an integer is undefined.
    if (!(v >= low && v < limit) || std::trunc(v) != v)
        throw std::invalid_argument("stand-in host: value not held exactly by the integer class");
    return static_cast<T>(v);
}

// Integer classes refuse a value they can't hold, while single rounds to the nearest float.
// Logical maps every nonzero value to true, so 0.5 is stored as true.
void append_value(mxClassID cls, double v, std::vector<unsigned char> &out)
{
    switch (cls) {
    case mxDOUBLE_CLASS: put(out, v); break;
    case mxSINGLE_CLASS: put(out, static_cast<float>(v)); break;
    case mxLOGICAL_CLASS: put(out, static_cast<mxLogical>(v != 0.0)); break;
    case mxINT8_CLASS: put(out, exact_integer<int8_T>(v)); break;
    case mxUINT8_CLASS: put(out, exact_integer<uint8_T>(v)); break;
    case mxINT16_CLASS: put(out, exact_integer<int16_T>(v)); break;
    case mxUINT16_CLASS: put(out, exact_integer<uint16_T>(v)); break;
    case mxINT32_CLASS: put(out, exact_integer<int32_T>(v)); break;
    case mxUINT32_CLASS: put(out, exact_integer<uint32_T>(v)); break;
    case mxINT64_CLASS: put(out, exact_integer<int64_T>(v)); break;
    case mxUINT64_CLASS: put(out, exact_integer<uint64_T>(v)); break;
    default: throw std::invalid_argument("stand-in host: this class has no readable data");
    }
}

// Turns doubles into the packed element bytes that array_parts carries. With no values the class
// isn't looked at here, so an empty cell array passes this step and is refused later by
// create_argument, where element_size gives 0.
std::vector<unsigned char> encode(mxClassID cls, const std::vector<double> &values)
{
    std::vector<unsigned char> out;
    out.reserve(values.size() * host::element_size(cls));
    for (double v : values)
        append_value(cls, v, out);
    return out;
}

// The division tests for overflow before the product is formed. With cols equal to 0 the count is
// 0 whatever rows is, and the test is skipped to avoid dividing by zero.
size_t element_count(size_t rows, size_t cols)
{
    if (cols != 0 && rows > SIZE_MAX / cols)
        throw std::invalid_argument("stand-in host: shape too large for data");
    return rows * cols;
}

// Refuses what mwIndex, a 32-bit int, can't hold, instead of letting the cast change the value.
mwIndex as_index(size_t v)
{
    if (v > static_cast<size_t>(INT_MAX))
        throw std::invalid_argument("stand-in host: sparse index beyond the 32-bit interface");
    return static_cast<mwIndex>(v);
}

} // namespace

// ---------------------------------------------------------------- argument arrays

array full(mxClassID cls, size_t rows, size_t cols, const std::vector<double> &values)
{
    // Compared before anything is encoded, so a 2-by-3 array needs exactly six values, listed
    // column by column as the host stores them.
    if (values.size() != element_count(rows, cols))
        throw std::invalid_argument("stand-in host: rows * cols values needed");
    host::array_parts parts;
    parts.cls = cls;
    parts.rows = rows;
    parts.cols = cols;
    parts.re = encode(cls, values);
    return adopt(host::create_argument(parts));
}

array full_complex(mxClassID cls, size_t rows, size_t cols, const std::vector<double> &re,
                   const std::vector<double> &im)
{
    const size_t n = element_count(rows, cols);
    if (re.size() != n || im.size() != n)
        throw std::invalid_argument("stand-in host: rows * cols values needed for each part");
    host::array_parts parts;
    parts.cls = cls;
    parts.complex = true;
    parts.rows = rows;
    parts.cols = cols;
    parts.re = encode(cls, re);
    parts.im = encode(cls, im);
    return adopt(host::create_argument(parts));
}

// Builds compressed columns from entries given in any order. Sorting by column and then row gives
// the order that ir needs and brings duplicates next to each other.
array sparse(mxClassID cls, size_t rows, size_t cols, const std::vector<sparse_entry> &entries,
             mxComplexity complexity)
{
    // The shape and the entry count are checked first, since column starts run up to the entry
    // count. The bound on cols also keeps cols + 1 below from wrapping round.
    as_index(rows);
    as_index(cols);
    as_index(entries.size());
    std::vector<sparse_entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const sparse_entry &a, const sparse_entry &b) {
        return a.col != b.col ? a.col < b.col : a.row < b.row;
    });
    host::array_parts parts;
    parts.cls = cls;
    parts.sparse = true;
    parts.complex = complexity == mxCOMPLEX;
    parts.rows = rows;
    parts.cols = cols;
    parts.jc.assign(cols + 1, 0);
    std::vector<double> re, im;
    for (size_t k = 0; k < sorted.size(); ++k) {
        const sparse_entry &e = sorted[k];
        if (e.row >= rows || e.col >= cols)
            throw std::invalid_argument("stand-in host: sparse entry outside the shape");
        // After the sort, two entries for one position are neighbours, so comparing with the
        // previous entry finds every duplicate.
        if (k > 0 && sorted[k - 1].row == e.row && sorted[k - 1].col == e.col)
            throw std::invalid_argument("stand-in host: two sparse entries at one position");
        parts.ir.push_back(as_index(e.row));
        // Counts the entry one place to the right of its column, leaving jc[0] at 0, so that the
        // running sum below turns counts into column starts.
        ++parts.jc[e.col + 1];
        re.push_back(e.re);
        im.push_back(e.im);
    }
    // Entries in columns 0, 2 and 2 of a three-column array leave counts 0, 1, 0, 2 here, and the
    // sum makes them 0, 1, 1, 3. Column c then owns positions jc[c] up to jc[c + 1], and the empty
    // column 1 has equal ends.
    for (size_t c = 0; c < cols; ++c)
        parts.jc[c + 1] += parts.jc[c];
    parts.re = encode(cls, re);
    if (parts.complex)
        parts.im = encode(cls, im);
    return adopt(host::create_argument(parts));
}

// The shape isn't checked against any size limit, because no memory is mapped for it. Tests can
// therefore describe arrays far larger than memory.
array without_data(mxClassID cls, size_t rows, size_t cols, mxComplexity complexity)
{
    host::array_parts parts;
    parts.cls = cls;
    parts.readable = false;
    parts.complex = complexity == mxCOMPLEX;
    parts.rows = rows;
    parts.cols = cols;
    return adopt(host::create_argument(parts));
}

// No values give a 0-by-1 array here and a 1-by-0 array from row.
array column(const std::vector<double> &values) { return full(mxDOUBLE_CLASS, values.size(), 1, values); }

array row(const std::vector<double> &values) { return full(mxDOUBLE_CLASS, 1, values.size(), values); }

// ---------------------------------------------------------------- records

const char *name_of(violation_kind kind)
{
    switch (kind) {
    case violation_kind::leaked_block: return "leaked block";
    case violation_kind::double_free: return "double free";
    case violation_kind::foreign_free: return "foreign free";
    case violation_kind::returned_after_error: return "returned after error";
    case violation_kind::foreign_exception: return "foreign exception";
    case violation_kind::data_of_dataless: return "data of an array without data";
    case violation_kind::pr_of_non_double: return "mxGetPr of a non-double array";
    case violation_kind::index_of_full: return "sparse indices of a full array";
    case violation_kind::bad_result: return "bad result";
    case violation_kind::unreturned_array: return "unreturned array";
    case violation_kind::bad_request: return "bad request";
    case violation_kind::foreign_destroy: return "foreign destroy";
    }
    return "?";
}

std::vector<mem_event> memory_record::allocs() const
{
    std::vector<mem_event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [](const mem_event &e) { return e.op == mem_op::alloc; });
    return out;
}

std::vector<mem_event> memory_record::releases() const
{
    std::vector<mem_event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [](const mem_event &e) { return e.op == mem_op::release; });
    return out;
}

bool call_result::has(violation_kind kind) const
{
    return std::any_of(violations.begin(), violations.end(), [kind](const violation &v) { return v.kind == kind; });
}

// Gives an empty vector for a slot that doesn't exist, which includes every slot of a call that
// ended by an error, since results are filled in only on a normal return.
std::vector<double> call_result::values(size_t k) const
{
    return k < results.size() ? results[k].values : std::vector<double>{};
}

std::string describe(const call_result &r)
{
    std::ostringstream out;
    if (r.returned())
        out << "returned normally";
    else
        out << "ended by an error";
    // The message and identifier are those of the first error raised, even if the plug-in caught
    // it and raised another.
    if (r.errors_raised > 0)
        out << "; error " << (r.host_error ? "(from the host) " : "") << "\"" << r.message << "\"";
    if (!r.identifier.empty())
        out << " (" << r.identifier << ")";
    if (r.interrupt_polls > 0)
        out << "; " << r.interrupt_polls << " interrupt poll(s)";
    for (size_t k = 0; k < r.results.size(); ++k)
        if (r.results[k].filled)
            out << "; result " << k << ": " << r.results[k].rows << "x" << r.results[k].cols;
    out << "; memory:";
    for (const mem_event &e : r.memory.events)
        out << (e.op == mem_op::alloc ? " alloc #" : " free #") << e.block << "(" << e.bytes << ")";
    out << "; peak " << r.memory.peak_bytes << "; reclaimed " << r.memory.reclaimed_blocks;
    if (r.reclaimed_arrays > 0)
        out << " block(s), " << r.reclaimed_arrays << " array(s)";
    out << "; " << r.memory.host_allocations << " host allocation(s)";
    if (r.violations.empty())
        out << "; no violations";
    for (const violation &v : r.violations)
        out << "\n  violation: " << name_of(v.kind) << ": " << v.what;
    return out.str();
}

// ---------------------------------------------------------------- the loader

plugin::plugin(const std::string &file) : file_(file)
{
    // Clears any earlier loader error, so that the text read after a failed dlopen belongs to this
    // attempt.
    dlerror();
    // RTLD_NOW makes an unresolved host function fail here and not in the middle of a call.
    // RTLD_LOCAL keeps the plug-in's symbols out of later lookups, so several plug-ins can each
    // define mexFunction.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *why = dlerror();
        throw std::runtime_error("cannot open plug-in " + file + ": " + (why != nullptr ? why : "?"));
    }
    entry_ = dlsym(handle_, "mexFunction");
    if (entry_ == nullptr) {
        // The destructor doesn't run when a constructor throws, so the handle must be closed here.
        dlclose(handle_);
        throw std::runtime_error("plug-in " + file + " has no mexFunction");
    }
}

plugin::~plugin() { dlclose(handle_); }

// Runs one call between begin_call and end_call. Arguments are checked before begin_call, so a
// refused argument leaves no call active, and every way out of mexFunction is caught so that
// end_call is reached.
call_result plugin::call(int nlhs, const std::vector<array> &args, result_rule rule) const
{
    std::vector<const mxArray *> raw;
    for (const array &a : args) {
        if (a.get() == nullptr)
            throw std::invalid_argument("stand-in host: an argument was never built");
        raw.push_back(a.get());
    }
    const host::call_frame frame = host::begin_call(nlhs, raw, rule);
    entry_point entry;
    static_assert(sizeof entry == sizeof entry_, "function and data pointers differ in size");
    // Copies the pointer's bytes because standard C++ doesn't guarantee a cast from an object
    // pointer to a function pointer. The assertion above makes sure the sizes agree.
    std::memcpy(&entry, &entry_, sizeof entry);
    bool returned = false, foreign = false;
    std::string what;
    try {
        entry(nlhs, frame.plhs, static_cast<int>(raw.size()), frame.prhs);
        // Reached only if mexFunction returned by itself. An exception of type call_ended leaves
        // both flags false, which end_call records as an ordinary ending by an error.
        returned = true;
    } catch (const host::call_ended &) {
    } catch (const std::exception &e) {
        foreign = true;
        what = e.what();
    } catch (...) {
        foreign = true;
        what = "an exception of unknown type";
    }
    return host::end_call(returned, foreign, what);
}

} // namespace standin
