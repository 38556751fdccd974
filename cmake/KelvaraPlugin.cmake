# kelvara_add_plugin(<target> OUTPUT_DIR <dir> SUFFIX <suffix>
#                    [INCLUDES <dirs...>] [LIBS <libs...>] [DEFINES <defs...>])
#
# Builds the plug-in kelvara_core<suffix> into <dir> from the gateway and analysis
# sources, as a host build (MATLAB_MEX_FILE: scratch memory comes from mxCalloc),
# exporting mexFunction alone, with the exactness flags. The help-only
# kelvara_core.m is copied beside it so that `help kelvara_core` finds it.
set(KELVARA_GATEWAY_SOURCES
  ${PROJECT_SOURCE_DIR}/src/gateway/kelvara_core.cpp
  ${PROJECT_SOURCE_DIR}/src/gateway/marshal.cpp)
set(KELVARA_HELP_FILE ${PROJECT_SOURCE_DIR}/src/gateway/kelvara_core.m)

function(kelvara_add_plugin target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;SUFFIX" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${target} MODULE ${KELVARA_GATEWAY_SOURCES} ${KELVARA_ANALYSIS_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/analysis
                             ${PROJECT_SOURCE_DIR}/src/gateway ${ARG_INCLUDES})
  target_compile_definitions(${target} PRIVATE MATLAB_MEX_FILE ${ARG_DEFINES})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME kelvara_core SUFFIX ${ARG_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  kelvara_exact(${target})
  if(EXISTS ${KELVARA_HELP_FILE})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVARA_HELP_FILE} ${ARG_OUTPUT_DIR}/kelvara_core.m)
  endif()
endfunction()
