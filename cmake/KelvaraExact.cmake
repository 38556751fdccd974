# kelvara_exact(<target>): the flags that keep every double operation as written.
#
# Target options follow CMAKE_CXX_FLAGS on the command line, so these win over
# whatever a user passes there (-O3 -march=native -ffp-contract=fast included).
function(kelvara_exact target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-ffp-contract=off -fno-fast-math>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR
     (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 4))
    # 32-bit x86: SSE2 arithmetic, never the x87 unit's extended precision.
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()
