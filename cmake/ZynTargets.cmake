# zyn_add_tests(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, registered with ctest test by test.
function(zyn_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Where the sources and the built programs are (testing/TestPaths.h reads these).
  target_compile_definitions(${name} PRIVATE ZYN_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}"
                                             ZYN_BIN_DIR_DEFAULT="${ZYN_BIN_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
include(GoogleTest)
