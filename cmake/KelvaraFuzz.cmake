# The fuzz build (KELVARA_FUZZ): clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer. Everything in the tree is compiled with the sanitizers and
# libFuzzer's coverage (the libraries, the stand-in host and the plug-ins it loads), so
# that the fuzz targets of fuzz/ are guided by the code they call and stop at its first
# fault. The exactness flags (kelvara_exact) stay on every target.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KELVARA_FUZZ needs clang++ (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: "
    "configure a new build folder with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4 OR CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "KELVARA_FUZZ builds the native 64-bit tree only")
endif()
set(KELVARA_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${KELVARA_SANITIZERS} -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${KELVARA_SANITIZERS})
