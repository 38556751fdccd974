# -DKELVARA_SANITIZE=ON: a tree whose every target (the libraries, the stand-in host,
# the plug-ins, the test programs) is built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and stops at the first report (-fno-sanitize-recover=all).
# GCC only: its runtimes are shared libraries, so the plug-ins share one with the
# program that loads them.
#
# Octave itself is not built with them. Its suites run octave-cli with the address
# runtime preloaded (KELVARA_SANITIZED_OCTAVE_ENV, for the tests' ENVIRONMENT), so
# that the sanitized plug-ins can load, with these settings for Octave's own ways:
#   detect_leaks=0         Octave leaves much allocated at exit; the plug-ins' own
#                          leaks are for the stand-in host suites (LeakSanitizer on)
#                          and for make valgrind;
#   malloc_context_size=2  the interpreter's deep stacks, all different, make every
#                          allocation slow to record (four times slower with the
#                          default); a report still names the allocating function;
#   suppressions=...       tests/octave/sanitize/octave_asan.supp: faults of other
#                          packages that Octave loads, never of a plug-in.
# (KELVARA_ASAN_OCTAVE_OPTIONS holds these, for a test that needs one more.)
# A fault in a plug-in still ends the run: tests/octave/sanitize checks that a
# deliberately faulty plug-in fails it, for each sanitizer.
option(KELVARA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(KELVARA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "KELVARA_SANITIZE needs GCC (found ${CMAKE_CXX_COMPILER_ID})")
  endif()
  set(KELVARA_SANITIZERS address,undefined)
  add_compile_options(-fsanitize=${KELVARA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${KELVARA_SANITIZERS})

  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE KELVARA_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${KELVARA_ASAN_RUNTIME}" OR NOT EXISTS "${KELVARA_ASAN_RUNTIME}")
    message(FATAL_ERROR "KELVARA_SANITIZE: ${CMAKE_CXX_COMPILER} has no libasan.so to preload into Octave")
  endif()
  get_filename_component(KELVARA_ASAN_RUNTIME ${KELVARA_ASAN_RUNTIME} REALPATH)
  set(KELVARA_ASAN_OCTAVE_OPTIONS
    "detect_leaks=0:malloc_context_size=2:suppressions=${PROJECT_SOURCE_DIR}/tests/octave/sanitize/octave_asan.supp")
  set(KELVARA_SANITIZED_OCTAVE_ENV
    LD_PRELOAD=${KELVARA_ASAN_RUNTIME}
    "ASAN_OPTIONS=${KELVARA_ASAN_OCTAVE_OPTIONS}"
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()
