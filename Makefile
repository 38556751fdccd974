# Convenience wrapper around the CMake build. Each top-level target first has
# tools/deps.sh check (and where it can, install) the packages it needs.
#   make demo    build the Octave plug-ins and the toolbox, print the alpha (DFA-1 and
#                DFA-2) of three generated signals and write their log-log plots as a PNG,
#                then h(-5) - h(5) of white noise and a binomial cascade (kelvara_mfdfa)
#                and their four MF-DFA panels as a second PNG beside it, and
#                kelvara_dcca's rho on series with a known share of common noise
#   make test    build the 64-bit, 32-bit and 64-bit Arm trees and the sanitized tree,
#                run every test suite (the Arm one under qemu-user), then make testbits
#   make testsan the sanitized tree only: everything built with AddressSanitizer and
#                UndefinedBehaviorSanitizer, every suite run, Octave's with the address
#                runtime preloaded
#   make testbits  the same-bits check (tests/crossbits) in three more builds of the
#                libraries and that check alone: g++ -O0, g++ -O3 -march=native, clang++
#   make testlarge  kelvara_core and the DFA engine's gateway on 2^27 samples through the
#                stand-in host (about 3 GiB and 20 s; not part of make test)
#   make valgrind   the Octave suites under valgrind's memcheck, failing on any error
#                with a plug-in in its stack (slow; not part of make test)
#   make dist    write the Octave package $(DIST)/kelvara-<version>.tar.gz
#   make bench   build and run the benchmarks (Google Benchmark)
#   make bench-octave
#                time the toolbox in Octave: each goal a ratio of two calls timed in turns
#   make build   configure and build the 64-bit tree only

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BUILD32 ?= build32
BUILD_ARM ?= build-aarch64
BUILD_SAN ?= build-sanitize
BUILD_LARGE ?= build-large
# The plug-in and the package without the test suites, for demo and dist.
TOOLS_BUILD ?= build-tools
BENCH_BUILD ?= build-bench
# The routine and the plain loop timed in turns, median of three: on a shared machine
# both then see the same load.
BENCH_ARGS ?= --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
DIST ?= dist
# The trees of make testbits.
BITS_O0 ?= build-bits-O0
BITS_NATIVE ?= build-bits-native
BITS_CLANG ?= build-bits-clang
DEMO_PNG ?= $(TOOLS_BUILD)/kelvara_demo.png
CMAKE_ARGS ?=
DEPS := bash tools/deps.sh
VERSION := $(shell sed -n 's/^project.kelvara VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
TARBALL := kelvara-$(VERSION).tar.gz
OCTAVE_CLI := octave-cli --no-gui --norc --no-history --quiet

.PHONY: all build build32 buildarm buildsan test test64 test32 testarm testsan testbits testlarge valgrind \
  demo dist bench bench-octave tools-tree clean

all: build

build:
	$(DEPS) test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

build32:
	cmake -S . -B $(BUILD32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake $(CMAKE_ARGS)
	cmake --build $(BUILD32) -j $(JOBS)

# Cross-built with clang for aarch64; CTest runs its programs under qemu-aarch64.
buildarm:
	cmake -S . -B $(BUILD_ARM) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake $(CMAKE_ARGS)
	cmake --build $(BUILD_ARM) -j $(JOBS)

# The host-free and stand-in host suites and the Octave suites, with the sanitizers
# (cmake/KelvaraSanitize.cmake).
buildsan:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Release -DKELVARA_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(BUILD_SAN) -j $(JOBS)

test:
	$(DEPS) test
	$(MAKE) --no-print-directory test64
	$(MAKE) --no-print-directory test32
	$(MAKE) --no-print-directory testarm
	$(MAKE) --no-print-directory testsan
	$(MAKE) --no-print-directory testbits

test64: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test32: build32
	ctest --test-dir $(BUILD32) --output-on-failure -j $(JOBS)

testarm: buildarm
	ctest --test-dir $(BUILD_ARM) --output-on-failure -j $(JOBS)

testsan: buildsan
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# Its own tree, with KELVARA_LARGE_TESTS, building only what the large test needs.
testlarge:
	$(DEPS) test
	cmake -S . -B $(BUILD_LARGE) -DCMAKE_BUILD_TYPE=Release -DKELVARA_LARGE_TESTS=ON -DKELVARA_OCTAVE=OFF \
	  $(CMAKE_ARGS)
	cmake --build $(BUILD_LARGE) -j $(JOBS) --target large_input_test
	ctest --test-dir $(BUILD_LARGE) -L large --output-on-failure

# The 64-bit tree's Octave plug-ins; the logs go to $(BUILD)/valgrind.
valgrind:
	$(DEPS) valgrind
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target kelvara_core_octave kelvara_engine_octave \
	  kelvara_mfdfa_engine_octave kelvara_dcca_engine_octave
	bash tests/octave/valgrind/run.sh $(BUILD)/octave $(BUILD)/valgrind tests/octave/test_kelvara_core.m \
	  tests/octave/test_kelvara_dfa.m tests/octave/test_kelvara_mfdfa.m tests/octave/test_kelvara_dcca.m

# One more build for the same-bits check: configure (no Octave, no stand-in host),
# build the two libraries and the check only, and run it. The 64-bit, 32-bit and Arm
# trees run the same check among their suites.
define bits_tree
cmake -S . -B $(1) -DKELVARA_OCTAVE=OFF -DKELVARA_STANDIN_HOST=OFF $(2) $(CMAKE_ARGS)
cmake --build $(1) -j $(JOBS) --target same_bits_test
ctest --test-dir $(1) -R '^Corpus/SameBits\.' --output-on-failure -j $(JOBS)
endef

testbits:
	$(DEPS) test
	$(call bits_tree,$(BITS_O0),-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0)
	$(call bits_tree,$(BITS_NATIVE),-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-march=native)
	$(call bits_tree,$(BITS_CLANG),-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++)

tools-tree:
	cmake -S . -B $(TOOLS_BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF \
	  -DKELVARA_STANDIN_HOST=OFF $(CMAKE_ARGS)

demo:
	$(DEPS) demo
	$(MAKE) --no-print-directory tools-tree
	cmake --build $(TOOLS_BUILD) -j $(JOBS) --target kelvara_core_octave kelvara_engine_octave \
	  kelvara_mfdfa_engine_octave kelvara_dcca_engine_octave
	$(OCTAVE_CLI) demo/kelvara_demo.m $(TOOLS_BUILD)/octave $(DEMO_PNG)

dist:
	$(DEPS) dist
	$(MAKE) --no-print-directory tools-tree
	cmake --build $(TOOLS_BUILD) -j $(JOBS) --target kelvara_package
	mkdir -p $(DIST)
	cp $(TOOLS_BUILD)/$(TARBALL) $(DIST)/$(TARBALL)
	@echo "Octave package: $(DIST)/$(TARBALL)"
	@echo "Install it in Octave with: pkg install $(DIST)/$(TARBALL)"

bench:
	$(DEPS) bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVARA_BENCH=ON \
	  -DKELVARA_TESTS=OFF -DKELVARA_OCTAVE=OFF -DKELVARA_STANDIN_HOST=OFF $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target fluct_bench stable_bench
	$(BENCH_BUILD)/bench/fluct_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/stable_bench $(BENCH_ARGS)

bench-octave:
	$(DEPS) demo
	$(MAKE) --no-print-directory tools-tree
	cmake --build $(TOOLS_BUILD) -j $(JOBS) --target kelvara_core_octave kelvara_engine_octave \
	  kelvara_mfdfa_engine_octave kelvara_dcca_engine_octave
	$(OCTAVE_CLI) bench/octave_timings.m $(TOOLS_BUILD)/octave

clean:
	rm -rf $(BUILD) $(BUILD32) $(BUILD_ARM) $(BUILD_SAN) $(BUILD_LARGE) $(BITS_O0) $(BITS_NATIVE) \
	  $(BITS_CLANG) $(TOOLS_BUILD) $(BENCH_BUILD) $(DIST)
