# The plug-ins (MEX files) and the hosts they are built for.
#
#   kelvara_add_mex(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                   [HELP <name>.m] [PRIVATE])
#
# Builds the gateway <name> from SOURCES, the shared marshalling (src/gateway/
# marshal.cpp) and the host's way of seeing Ctrl-C (src/gateway/interrupt_<octave or
# matlab>.cpp, see interrupt.h) once for every host in KELVARA_MEX_HOSTS, as the target <name>_<host>
# and the file <name>.<host's extension> in that host's folder, or in private/ below
# it with PRIVATE (a gateway that only the M files beside that folder may call). Each
# links the static libraries LIBS and then kelvara_analysis, which the marshalling
# uses, so no plug-in compiles library sources of its own; each is built with strict
# warnings and the exactness flags (kelvara_exact). HELP, the help-only M file of a
# public gateway, is placed beside it (kelvara_add_m_file). The Octave package
# (package/) builds every gateway recorded here the same way with mkoctfile.
#
#   kelvara_add_m_file(<file.m> [PRIVATE])
#
# Places an M file in the folder of every host and in the Octave package, beside the
# plug-ins: help files, and M functions that call a private gateway. With PRIVATE, in
# private/ below that folder, beside the private gateways: helpers that only the M
# files beside that folder may call.
#
# The hosts:
#   standin  the stand-in host of host/ (KELVARA_STANDIN_HOST): <name>.mexa64, or
#            <name>.mexglx in a 32-bit build, in ${CMAKE_BINARY_DIR}/standin, against
#            its headers (host/include) and libraries mx, mex and ut; it models MATLAB,
#            and takes MATLAB's interrupt source.
#   octave   GNU Octave (KELVARA_OCTAVE), when mkoctfile and octave-cli are found in a
#            native 64-bit build: <name>.mex in ${CMAKE_BINARY_DIR}/octave, against
#            Octave's installed headers and libraries as mkoctfile --mex uses them.
#   matlab   MATLAB (KELVARA_MATLAB, off by default), through FindMatlab's
#            matlab_add_mex: <name>.<mexext> in ${CMAKE_BINARY_DIR}/matlab. Untested on
#            our machines, which have no MATLAB; docs/matlab.md has the equivalent mex
#            command lines.
#            Linked with MATLAB's libut too, for utIsInterruptPending.
#              cmake -S . -B build-matlab -DKELVARA_MATLAB=ON -DMatlab_ROOT_DIR=<root>
#
# A plug-in exports mexFunction alone. For the stand-in and Octave that comes from
# hidden visibility (export.h marks mexFunction) and from keeping the functions of the
# static libraries, built with default visibility, out of the plug-in's exports.
# matlab_add_mex limits the exports with MATLAB's own version script instead.
set(KELVARA_MEX_HOSTS)
set(KELVARA_GATEWAY_DIR ${PROJECT_SOURCE_DIR}/src/gateway)

if(KELVARA_STANDIN_HOST)
  list(APPEND KELVARA_MEX_HOSTS standin)
  set(KELVARA_STANDIN_DIR ${CMAKE_BINARY_DIR}/standin)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(KELVARA_STANDIN_SUFFIX .mexglx)
  else()
    set(KELVARA_STANDIN_SUFFIX .mexa64)
  endif()
  # mx carries the include folders (host/include) to what links it.
  set(KELVARA_STANDIN_INCLUDES)
  set(KELVARA_STANDIN_LIBS mx mex ut m)
  set(KELVARA_STANDIN_INTERRUPT ${KELVARA_GATEWAY_DIR}/interrupt_matlab.cpp)
endif()

if(KELVARA_OCTAVE)
  find_program(MKOCTFILE mkoctfile)
  find_program(OCTAVE_CLI octave-cli)
  if(MKOCTFILE AND OCTAVE_CLI AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND KELVARA_MEX_HOSTS octave)
    set(KELVARA_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
    set(KELVARA_OCTAVE_SUFFIX .mex)
    execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS
      OUTPUT_VARIABLE octave_incflags OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR
      OUTPUT_VARIABLE octave_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(octave_incflags UNIX_COMMAND "${octave_incflags}")
    set(KELVARA_OCTAVE_INCLUDES)
    foreach(flag IN LISTS octave_incflags)
      string(REGEX REPLACE "^-I" "" dir "${flag}")
      list(APPEND KELVARA_OCTAVE_INCLUDES ${dir})
    endforeach()
    set(KELVARA_OCTAVE_LIBS -L${octave_libdir} octinterp octave)
    set(KELVARA_OCTAVE_INTERRUPT ${KELVARA_GATEWAY_DIR}/interrupt_octave.cpp)
  else()
    message(STATUS "Octave plug-ins: skipped (need a native 64-bit build, mkoctfile and octave-cli)")
  endif()
endif()

if(KELVARA_MATLAB)
  # Built against the separate-complex API (R2017b) with 32-bit dimensions
  # (MX_COMPAT_32, as mex -compatibleArrayDims does): the gateways read mxGetPr and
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
  # libut, beside libmx: FindMatlab has no component for it.
  get_filename_component(matlab_lib_dir "${Matlab_MX_LIBRARY}" DIRECTORY)
  find_library(KELVARA_MATLAB_UT_LIBRARY NAMES ut libut HINTS ${matlab_lib_dir} NO_DEFAULT_PATH)
  if(NOT KELVARA_MATLAB_UT_LIBRARY)
    message(FATAL_ERROR "KELVARA_MATLAB is ON but MATLAB's libut (utIsInterruptPending, "
      "which the plug-ins poll for Ctrl-C) was not found beside ${Matlab_MX_LIBRARY}.")
  endif()
  list(APPEND KELVARA_MEX_HOSTS matlab)
  set(KELVARA_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)
  set(KELVARA_MATLAB_INTERRUPT ${KELVARA_GATEWAY_DIR}/interrupt_matlab.cpp)
endif()

function(kelvara_add_mex)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "PRIVATE" "NAME;HELP" "SOURCES;LIBS")
  if(NOT ARG_NAME OR NOT ARG_SOURCES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: kelvara_add_mex(NAME <name> SOURCES <files...> "
      "[LIBS <targets...>] [HELP <name>.m] [PRIVATE])")
  endif()
  if(ARG_HELP AND ARG_PRIVATE)
    message(FATAL_ERROR "kelvara_add_mex(${ARG_NAME}): a private gateway has no help "
      "file; the M function that calls it documents it")
  endif()
  if(ARG_HELP)
    get_filename_component(help_name ${ARG_HELP} NAME)
    if(NOT help_name STREQUAL "${ARG_NAME}.m")
      message(FATAL_ERROR "kelvara_add_mex(${ARG_NAME}): the help file must be "
        "${ARG_NAME}.m, for `help ${ARG_NAME}` to find it")
    endif()
  endif()

  set(sources)
  foreach(file IN LISTS ARG_SOURCES)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND sources ${file})
  endforeach()
  list(APPEND sources ${KELVARA_GATEWAY_DIR}/marshal.cpp)
  list(REMOVE_DUPLICATES sources)
  # Static libraries in link order: the analysis last, as the marshalling and the
  # other libraries may call it.
  set(libs ${ARG_LIBS})
  list(REMOVE_ITEM libs kelvara_analysis)
  list(APPEND libs kelvara_analysis)
  set(subfolder "")
  if(ARG_PRIVATE)
    set(subfolder /private)
  endif()

  foreach(host IN LISTS KELVARA_MEX_HOSTS)
    string(TOUPPER ${host} HOST)
    set(target ${ARG_NAME}_${host})
    if(host STREQUAL "matlab")
      # matlab_add_mex links with the keyword-less target_link_libraries, so the
      # libraries go in through LINK_TO: CMake allows no mix of the two forms.
      matlab_add_mex(NAME ${target} MODULE R2017b SRC ${sources} ${KELVARA_MATLAB_INTERRUPT}
        OUTPUT_NAME ${ARG_NAME} LINK_TO ${libs} ${KELVARA_MATLAB_UT_LIBRARY})
      # (matlab_add_mex also defines MATLAB_MEX_FILE, as mex does; no source reads it.)
      target_compile_definitions(${target} PRIVATE MX_COMPAT_32)
      # No hidden-visibility preset here: it would also hide the API version symbol
      # of the source file that matlab_add_mex adds, by which MATLAB learns which
      # interface the plug-in was built for.
    else()
      add_library(${target} MODULE ${sources} ${KELVARA_${HOST}_INTERRUPT})
      target_include_directories(${target} PRIVATE ${KELVARA_${HOST}_INCLUDES})
      target_link_libraries(${target} PRIVATE ${libs} ${KELVARA_${HOST}_LIBS})
      target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL)
      set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME ${ARG_NAME} SUFFIX ${KELVARA_${HOST}_SUFFIX}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_include_directories(${target} PRIVATE ${KELVARA_GATEWAY_DIR})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow)
    set_target_properties(${target} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${KELVARA_${HOST}_DIR}${subfolder})
    kelvara_exact(${target})
  endforeach()
  if(ARG_HELP)
    kelvara_add_m_file(${ARG_HELP})
  endif()

  # For the Octave package, with Octave's interrupt source.
  set_property(GLOBAL APPEND PROPERTY KELVARA_MEX_NAMES ${ARG_NAME})
  set_property(GLOBAL PROPERTY KELVARA_MEX_${ARG_NAME}_SOURCES ${sources}
    ${KELVARA_GATEWAY_DIR}/interrupt_octave.cpp)
  set_property(GLOBAL PROPERTY KELVARA_MEX_${ARG_NAME}_LIBS ${libs})
  set_property(GLOBAL PROPERTY KELVARA_MEX_${ARG_NAME}_PRIVATE ${ARG_PRIVATE})
endfunction()

function(kelvara_add_m_file file)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "PRIVATE" "" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: kelvara_add_m_file(<file.m> [PRIVATE])")
  endif()
  get_filename_component(file ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  set(subfolder "")
  set(list KELVARA_M_FILES)
  if(ARG_PRIVATE)
    set(subfolder /private)
    set(list KELVARA_PRIVATE_M_FILES)
  endif()
  foreach(host IN LISTS KELVARA_MEX_HOSTS)
    string(TOUPPER ${host} HOST)
    # Copied again whenever it changes (configure_file makes it a configure dependency).
    configure_file(${file} ${KELVARA_${HOST}_DIR}${subfolder}/${name} COPYONLY)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ${list} ${file})
endfunction()
