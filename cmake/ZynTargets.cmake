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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testing_support GTest::gtest ${main} GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The shipped templates in "Reports" beside the test programs: their local report folder.
  add_dependencies(${name} report_templates)
  set_property(GLOBAL APPEND PROPERTY ZYN_COMPILED ${name})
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

# zyn_library(<name> [STATIC|SHARED|MODULE|INTERFACE] DIR <folder> [SOURCES <files...>] [GLOB]
#             [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One library of the suite. Its headers are reached as "<folder>/<file>.h" through an include root
# of its own (a link to the folder inside the build tree), so a module sees only the headers of
# itself and of the libraries it depends on: a sideways include does not compile.
# GLOB adds every .cpp of the folder itself (not its subfolders); a globbed module without sources
# yet is header-only (INTERFACE). Every dependency named here must exist when configuration ends; a
# missing one is a configure error.
function(zyn_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;MODULE;INTERFACE;GLOB" "DIR" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    message(FATAL_ERROR "zyn_library(${name}): DIR is required")
  endif()
  set(kind STATIC)
  foreach(k SHARED MODULE INTERFACE)
    if(ARG_${k})
      set(kind ${k})
    endif()
  endforeach()
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
    list(APPEND sources ${globbed})
    if(NOT sources)
      set(kind INTERFACE)
    endif()
  endif()
  if(kind STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${name} ${kind} ${sources})
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY ZYN_COMPILED ${name})
  endif()
  zyn_include_root(${name} ${ARG_DIR} ${scope})
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(TARGET ${name} PROPERTY ZYN_DEPS ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZYN_LIBRARIES ${name})
endfunction()

# Gives a target the include root "<build>/inc/<target>" in which "<folder>" links to the sources.
function(zyn_include_root target folder scope)
  set(root ${CMAKE_BINARY_DIR}/inc/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Called once at the end of configuration: every declared dependency must be a target (the system
# library for loading libraries excepted).
function(zyn_check_dependencies)
  get_property(owners GLOBAL PROPERTY ZYN_LIBRARIES)
  foreach(owner IN LISTS owners)
    get_property(deps TARGET ${owner} PROPERTY ZYN_DEPS)
    foreach(dep IN LISTS deps)
      if(dep AND NOT TARGET ${dep} AND NOT dep STREQUAL "${CMAKE_DL_LIBS}")
        message(FATAL_ERROR "${owner} depends on '${dep}', which no module defines. Add the module "
                            "that builds it, or drop the dependency.")
      endif()
    endforeach()
  endforeach()
endfunction()

# Parsing the Qt and standard headers is most of a compile here, so every module and test program
# compiles them once, as a precompiled header: the Qt Core set for all, the Qt Widgets set for those
# that link Widgets (directly or through a module), GoogleTest for test programs. Called once at the
# end of configuration, when every link is known. Each target's header takes about 200 MB (some
# 13 GB for a whole build folder), so it is an option, off by default and in scripts/build.sh: turn it
# on only where the disk has room to spare.
option(ZYN_PCH "Compile the Qt and standard headers once per target, as a precompiled header" OFF)
set(ZYN_PCH_CORE <functional> <memory> <vector> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
    <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList>
    <QtCore/QVariant>)
set(ZYN_PCH_WIDGETS <QtWidgets/QComboBox> <QtWidgets/QDialog> <QtWidgets/QGridLayout> <QtWidgets/QLabel>
    <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QTableView> <QtWidgets/QVBoxLayout>
    <QtWidgets/QWidget>)
set(ZYN_WIDGET_LIBRARIES Qt6::Widgets Qt6::PrintSupport Qt6::Charts)

# Sets <out> to TRUE when <target> reaches one of the Qt Widgets libraries through its links.
function(zyn_reaches_widgets target out)
  get_property(known GLOBAL PROPERTY ZYN_WIDGETS_${target} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY ZYN_WIDGETS_${target})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZYN_WIDGETS_${target} FALSE)
  set(answer FALSE)
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  foreach(lib IN LISTS links)
    if(lib IN_LIST ZYN_WIDGET_LIBRARIES)
      set(answer TRUE)
      break()
    endif()
    if(TARGET ${lib} AND NOT lib MATCHES "::")
      zyn_reaches_widgets(${lib} sub)
      if(sub)
        set(answer TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ZYN_WIDGETS_${target} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

function(zyn_precompile_headers)
  if(NOT ZYN_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZYN_COMPILED)
  foreach(target IN LISTS targets)
    set(headers ${ZYN_PCH_CORE})
    zyn_reaches_widgets(${target} widgets)
    if(widgets)
      list(APPEND headers ${ZYN_PCH_WIDGETS})
    endif()
    if(target MATCHES "_tests$")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
