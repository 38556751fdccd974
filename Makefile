# Convenience wrapper around the CMake build.
#   make test    build the 64-bit and 32-bit trees and run every test suite
#   make build   configure and build the 64-bit tree only

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BUILD32 ?= build32
CMAKE_ARGS ?=

.PHONY: all build build32 test test64 test32 clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

build32:
	cmake -S . -B $(BUILD32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake $(CMAKE_ARGS)
	cmake --build $(BUILD32) -j $(JOBS)

test64: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test32: build32
	ctest --test-dir $(BUILD32) --output-on-failure -j $(JOBS)

test: test64 test32

clean:
	rm -rf $(BUILD) $(BUILD32)
