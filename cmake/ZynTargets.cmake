# zyn_add_tests(<name> [QT_APP] [SECURITY_DB_TESTS <gtest filter>] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, registered with ctest test by test.
# QT_APP: the tests run inside one QApplication (testing/qtmain) instead of creating their own.
# SECURITY_DB_TESTS: the tests (a gtest filter such as "Employees.*:ServerUsers.*") that add or
# change server users. The embedded engine opens the server's security database for one process
# at a time, so these run one after the other.
function(zyn_add_tests name)
  cmake_parse_arguments(ARG "QT_APP" "SECURITY_DB_TESTS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT_APP)
    set(main testing_qtmain)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest ${main} GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Where the sources and the built programs are (testing/TestPaths.h reads these).
  target_compile_definitions(${name} PRIVATE ZYN_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}"
                                             ZYN_BIN_DIR_DEFAULT="${ZYN_BIN_DIR}")
  if(ARG_SECURITY_DB_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SECURITY_DB_TESTS}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 RESOURCE_LOCK firebird_security_database)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SECURITY_DB_TESTS}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()
include(GoogleTest)
