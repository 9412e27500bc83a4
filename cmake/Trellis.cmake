# Helpers shared by every folder's CMakeLists.txt.

# trellis_test(NAME SOURCES src... LIBS lib... [TIMEOUT S] [LOCK RESOURCE])
# A GoogleTest executable whose tests ctest runs one per process, so that the
# process-wide engine state of one test never leaks into the next. The test support
# sets the test environment (source and binary folders, headless display) at start-up.
include(GoogleTest)
find_package(GTest REQUIRED)
function(trellis_test name)
  cmake_parse_arguments(T "" "TIMEOUT;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} trellis_test_support GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # LOCK names a resource that the executable's tests never share with another's at the
  # same time (the X servers and SDL windows of the host-window tests, which time out when
  # several fight for the processor at once).
  set(lock_property)
  if(T_LOCK)
    set(lock_property RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${lock_property})
endfunction()
