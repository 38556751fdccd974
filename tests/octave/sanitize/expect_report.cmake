# Runs one call of the faulty plug-in (kelvara_fault.cpp) in octave-cli, with the
# environment the test gives (the preloaded address runtime and its settings), and
# checks how the run ends:
#   cmake -DOCTAVE=<octave-cli> -DPLUGIN_DIR=<dir> -DMODE=<n> -DEXPECT=<regex> -P expect_report.cmake
# MODE 0 must end normally, printing "returned"; any other MODE must end with a non-zero
# status and a report matching EXPECT, which names the faulty function.
foreach(var OCTAVE PLUGIN_DIR MODE EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "expect_report.cmake: ${var} is not set")
  endif()
endforeach()
execute_process(
  COMMAND ${OCTAVE} --no-gui --norc --no-history --quiet
          --eval "addpath('${PLUGIN_DIR}'); kelvara_fault(${MODE}); disp('returned')"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(MODE EQUAL 0)
  if(NOT status EQUAL 0 OR NOT all MATCHES "returned")
    message(FATAL_ERROR "a clean call failed (status ${status}):\n${all}")
  endif()
else()
  if(status EQUAL 0)
    message(FATAL_ERROR "the faulty call did not fail the run:\n${all}")
  endif()
  if(NOT all MATCHES "${EXPECT}")
    message(FATAL_ERROR "no report matching \"${EXPECT}\" (status ${status}):\n${all}")
  endif()
endif()
message(STATUS "kelvara_fault(${MODE}): status ${status}, as expected")
