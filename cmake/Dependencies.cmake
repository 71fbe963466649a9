# Every library the suite uses, found once, as imported targets the modules link.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network Xml Charts Test Concurrent)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc odbcinst)
pkg_check_modules(MSPACK REQUIRED IMPORTED_TARGET libmspack)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(MYTHES REQUIRED IMPORTED_TARGET mythes)

find_library(FBCLIENT_LIBRARY NAMES fbclient REQUIRED)
find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h REQUIRED)
# The installed Firebird's root (configuration, messages, plugins); the programs run the client with a
# configuration root of their own and name this one where the installation is meant.
find_path(FIREBIRD_ROOT_DIR NAMES firebird.msg
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
          NO_DEFAULT_PATH REQUIRED)
add_library(zyn_fbclient INTERFACE)
target_link_libraries(zyn_fbclient INTERFACE ${FBCLIENT_LIBRARY})
target_include_directories(zyn_fbclient SYSTEM INTERFACE ${FIREBIRD_INCLUDE_DIR})

find_package(benchmark QUIET)
