// The plug-in files themselves: each exports mexFunction alone, and kelvara_core reaches
// the host through the 32-bit-dimension interface (mxCreateDoubleMatrix_700).
#include <gtest/gtest.h>

#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names are held in sets, so a symbol listed under several versions counts once and a comparison
// with an expected set ignores table order. A symbol lands in either defined or undefined by its
// section index; local and unnamed ones are left out of defined.
struct dynamic_symbols {
    std::set<std::string> defined;
    std::set<std::string> functions; // the defined ones that are code
    std::set<std::string> undefined;
    std::set<std::string> needed;
};

template <typename T>
T read_at(const std::vector<char> &file, size_t offset)
{
    T v;
    // The offset is tested first so that the subtraction cannot wrap, as offset + sizeof v could
    // for a huge offset. In a 100-byte file a 24-byte T can start at 76; at 77 only 23 bytes
    // remain and the read throws.
    if (offset > file.size() || file.size() - offset < sizeof v)
        throw std::runtime_error("truncated ELF file");
    // Copying avoids a cast pointer, since an offset taken from the file need not be aligned for
    // T.
    std::memcpy(&v, file.data() + offset, sizeof v);
    return v;
}

std::string string_at(const std::vector<char> &file, size_t table, size_t offset)
{
    const size_t start = table + offset;
    if (start >= file.size())
        throw std::runtime_error("string outside the file");
    const char *p = file.data() + start;
    // The length is bounded by the end of the file, so a name without its terminating NUL is cut
    // there instead of being read past the buffer.
    return std::string(p, strnlen(p, file.size() - start));
}

// Reads the dynamic symbol table and the needed libraries of an ELF file of this
// program's word size.
dynamic_symbols read_dynamic_symbols(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector, so it ends here with the "truncated"
    // error, before the magic number is looked at.
    const auto eh = read_at<ElfW(Ehdr)>(file, 0);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        throw std::runtime_error("not an ELF file: " + path);
    // The ElfW types follow this program's pointer size; the headers of the other class have
    // another layout and would be misread.
    if (eh.e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32))
        throw std::runtime_error("ELF file of another word size: " + path);
    dynamic_symbols out;
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const auto sh = read_at<ElfW(Shdr)>(file, eh.e_shoff + i * eh.e_shentsize);
        if (sh.sh_type != SHT_DYNSYM && sh.sh_type != SHT_DYNAMIC)
            continue;
        // For both section types sh_link is the index of the section holding their strings, so one
        // lookup serves both branches below.
        const auto strtab = read_at<ElfW(Shdr)>(file, eh.e_shoff + sh.sh_link * eh.e_shentsize);
        if (sh.sh_type == SHT_DYNSYM) {
            // Entry 0 of a symbol table is the reserved null symbol, so the walk starts at 1.
            for (size_t k = 1; k < sh.sh_size / sizeof(ElfW(Sym)); ++k) {
                const auto sym = read_at<ElfW(Sym)>(file, sh.sh_offset + k * sizeof(ElfW(Sym)));
                const std::string name = string_at(file, strtab.sh_offset, sym.st_name);
                if (sym.st_shndx == SHN_UNDEF)
                    out.undefined.insert(name);
                else if (ELF32_ST_BIND(sym.st_info) != STB_LOCAL && name != "") {
                    out.defined.insert(name);
                    // The ELF32_ macros serve 64-bit files too, because st_info is packed the same
                    // way in both classes. Markers without a function type stay in defined only.
                    if (ELF32_ST_TYPE(sym.st_info) == STT_FUNC)
                        out.functions.insert(name);
                }
            }
        } else {
            for (size_t k = 0; k < sh.sh_size / sizeof(ElfW(Dyn)); ++k) {
                const auto dyn = read_at<ElfW(Dyn)>(file, sh.sh_offset + k * sizeof(ElfW(Dyn)));
                // d_val is an offset into the linked string table, not an address. Entries with
                // other tags, the closing DT_NULL among them, are passed over.
                if (dyn.d_tag == DT_NEEDED)
                    out.needed.insert(string_at(file, strtab.sh_offset, dyn.d_un.d_val));
            }
        }
    }
    return out;
}

} // namespace

TEST(PluginFile, ExportsMexFunctionAlone)
{
    // Every gateway links static libraries built with default visibility, whose
    // functions must stay inside the plug-in.
    for (const char *path : {KELVARA_PLUGIN_PATH, KELVARA_ENGINE_PLUGIN_PATH, KELVARA_MFDFA_ENGINE_PLUGIN_PATH,
                             KELVARA_DCCA_ENGINE_PLUGIN_PATH}) {
        const dynamic_symbols s = read_dynamic_symbols(path);
        // Comparing whole sets catches both a missing entry point and any extra symbol.
        EXPECT_EQ(std::set<std::string>{"mexFunction"}, s.defined) << path;
    }
}

#ifdef KELVARA_OCTAVE_CORE_PATH
TEST(PluginFile, OctavePluginsExportMexFunctionAlone)
{
    // The linker may define a few data markers (_edata, _end, __bss_start) in an
    // Octave-linked module; no code but the entry point is visible.
    for (const char *path : {KELVARA_OCTAVE_CORE_PATH, KELVARA_OCTAVE_ENGINE_PATH, KELVARA_OCTAVE_MFDFA_ENGINE_PATH,
                             KELVARA_OCTAVE_DCCA_ENGINE_PATH}) {
        const dynamic_symbols s = read_dynamic_symbols(path);
        EXPECT_EQ(std::set<std::string>{"mexFunction"}, s.functions) << path;
    }
}
#endif

TEST(PluginFile, UsesTheHostLibrariesThroughThe32BitDimensionInterface)
{
    const dynamic_symbols s = read_dynamic_symbols(KELVARA_PLUGIN_PATH);
    EXPECT_EQ(1u, s.needed.count("libmx.so"));
    EXPECT_EQ(1u, s.needed.count("libmex.so"));
    EXPECT_EQ(1u, s.undefined.count("mxCreateDoubleMatrix_700"));
    // The lookup is by whole name, so the _700 symbol required above does not count as this one.
    EXPECT_EQ(0u, s.undefined.count("mxCreateDoubleMatrix"));
    for (const char *name : {"mxGetM", "mxGetN", "mxIsDouble", "mxIsComplex", "mxIsSparse", "mxGetClassID",
                             "mxGetPr", "mxGetData", "mxGetIr_700", "mxGetJc_700", "mxCalloc", "mxFree", "mexErrMsgTxt"})
        EXPECT_EQ(1u, s.undefined.count(name)) << name;
    const std::string file = KELVARA_PLUGIN_PATH;
    const std::string suffix = sizeof(void *) == 8 ? ".mexa64" : ".mexglx";
    // The length test comes first and guards the subtraction, which would wrap for a path shorter
    // than the suffix.
    EXPECT_TRUE(file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
        << file;
}
