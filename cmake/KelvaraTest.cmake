# kelvara_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# The one way a test program is built: GoogleTest, strict warnings, the exactness
# flags, each case registered with CTest.
#
# GoogleTest is built from Debian's source package (/usr/src/googletest) when that
# is present, so that the 32-bit build gets a 32-bit library too; otherwise an
# installed one is used.
set(KELVARA_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources to build with the tests")
if(EXISTS "${KELVARA_GTEST_SOURCE}/CMakeLists.txt")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KELVARA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(kelvara_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wconversion -Wshadow -Werror)
  kelvara_exact(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
