# The plug-in for MATLAB itself: kelvara_core.<mexext> in ${CMAKE_BINARY_DIR}/matlab,
# with the help-only kelvara_core.m beside it. Untested on our machines, which have
# no MATLAB; the equivalent mex command line is in README.md.
#
#   cmake -S . -B build-matlab -DKELVARA_MATLAB=ON -DMatlab_ROOT_DIR=<MATLAB root>
#
# Built against the separate-complex API (R2017b) with 32-bit dimensions
# (MX_COMPAT_32, as mex -compatibleArrayDims does): the gateway reads mxGetPr and
# every length is an unsigned 32-bit value, and under MX_COMPAT_32
# mxCreateDoubleMatrix is the 32-bit-dimension symbol mxCreateDoubleMatrix_700.
find_package(Matlab COMPONENTS MX_LIBRARY)
if(NOT Matlab_FOUND)
  if(Matlab_ROOT_DIR)
    set(where "at Matlab_ROOT_DIR=${Matlab_ROOT_DIR}")
  else()
    set(where "(set Matlab_ROOT_DIR, e.g. -DMatlab_ROOT_DIR=/usr/local/MATLAB/R2023b)")
  endif()
  message(FATAL_ERROR "KELVARA_MATLAB is ON but no MATLAB with its MEX headers and "
    "libraries was found ${where}. Configure with -DKELVARA_MATLAB=OFF to build "
    "without it.")
endif()

set(KELVARA_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)
# DOCUMENTATION copies the help file beside the plug-in as kelvara_core.m. It also
# lists the file among the sources, where CMake would compile a .m file as
# Objective-C (with the C++ compiler, when that language is off); it is not code.
set_source_files_properties(${KELVARA_HELP_FILE} PROPERTIES HEADER_FILE_ONLY ON)
matlab_add_mex(NAME kelvara_core_matlab MODULE R2017b
  SRC ${KELVARA_GATEWAY_SOURCES} ${KELVARA_ANALYSIS_SOURCES}
  OUTPUT_NAME kelvara_core
  DOCUMENTATION ${KELVARA_HELP_FILE})
target_include_directories(kelvara_core_matlab PRIVATE
  ${PROJECT_SOURCE_DIR}/src/analysis ${PROJECT_SOURCE_DIR}/src/gateway)
# MATLAB_MEX_FILE: a host build, whose scratch memory comes from mxCalloc.
target_compile_definitions(kelvara_core_matlab PRIVATE MX_COMPAT_32 MATLAB_MEX_FILE)
target_compile_options(kelvara_core_matlab PRIVATE -Wall -Wextra -Wconversion -Wshadow)
# No hidden-visibility preset here: matlab_add_mex limits the exports with MATLAB's
# own version script (mexFunction and the API version symbol of the source file it
# adds), and hidden visibility would drop that symbol, by which MATLAB learns which
# interface the plug-in was built for.
set_target_properties(kelvara_core_matlab PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${KELVARA_MATLAB_DIR})
kelvara_exact(kelvara_core_matlab)
