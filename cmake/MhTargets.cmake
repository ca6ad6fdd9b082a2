# mh_add_library(name SOURCES ... LINKS ...): one shared library of the suite.
function(mh_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE MH_BUILDING_${upper})
endfunction()

# mh_add_test(name SOURCES ... LINKS ... [NEEDS mariadb ftp smtp]): one test executable.
# NEEDS ties the test to the harness's server fixtures; every test runs offscreen (see testing/).
function(mh_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin
                                           INSTALL_RPATH "${MH_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} mhtesting GTest::gtest GTest::gmock)
  set(fixtures "")
  foreach(n IN LISTS ARG_NEEDS)
    list(APPEND fixtures harness_${n})
  endforeach()
  set(props TIMEOUT 300)
  if(MH_SANITIZE)
    # Undefined behaviour fails the test as an address fault does, in the test and in programs it starts;
    # testing/ubsan.supp lists the reports that come from outside code.
    list(APPEND props ENVIRONMENT
         "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/testing/ubsan.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  if(fixtures)
    # The discovered tests take their fixtures after discovery: a list handed through PROPERTIES is split
    # into separate arguments on its way, so only its first fixture would be required.
    set(fixture_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake")
    file(WRITE "${fixture_file}"
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${fixtures}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${fixture_file}")
  endif()
endfunction()
