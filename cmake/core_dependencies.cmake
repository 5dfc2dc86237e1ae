# The libraries the core links and the page-policy header it is compiled with, shared by the main
# build and the fuzz build.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
set(SCRIVLET_CORE_LIBRARIES PkgConfig::GLIB PkgConfig::BROTLI PkgConfig::RE2 PkgConfig::CURL
    PkgConfig::ICU PkgConfig::SODIUM PkgConfig::ZSTD PkgConfig::QPDF nlohmann_json::nlohmann_json
    Threads::Threads)

# The page's base content-security policy lives in one text file, which the browser test lane's
# server serves as well; the core gets it as a generated header.
get_filename_component(_scrivlet_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(READ ${_scrivlet_root}/src/core/protocol/page_policy.txt SCRIVLET_PAGE_POLICY)
string(STRIP "${SCRIVLET_PAGE_POLICY}" SCRIVLET_PAGE_POLICY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_scrivlet_root}/src/core/protocol/page_policy.txt)
set(SCRIVLET_GENERATED_CORE_DIR ${CMAKE_BINARY_DIR}/generated_core)
configure_file(${_scrivlet_root}/src/core/protocol/page_policy.h.in
               ${SCRIVLET_GENERATED_CORE_DIR}/core/protocol/page_policy.h @ONLY)

# Which unified ideograph each CJK radical stands for, from the Unicode Character Database: one
# "{first, last, ideograph}," line per entry, included by the printed PDF's text-layer mending.
set(SCRIVLET_RADICALS_SOURCE /usr/share/unicode/EquivalentUnifiedIdeograph.txt)
if(NOT EXISTS ${SCRIVLET_RADICALS_SOURCE})
  message(FATAL_ERROR "${SCRIVLET_RADICALS_SOURCE} is missing: install the unicode-data package")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SCRIVLET_RADICALS_SOURCE})
file(STRINGS ${SCRIVLET_RADICALS_SOURCE} _scrivlet_radical_lines REGEX "^[0-9A-F]")
set(_scrivlet_radicals "")
foreach(_line IN LISTS _scrivlet_radical_lines)
  if(NOT _line MATCHES "^([0-9A-F]+)(\\.\\.([0-9A-F]+))? *; *([0-9A-F]+)")
    message(FATAL_ERROR "unexpected line in ${SCRIVLET_RADICALS_SOURCE}: ${_line}")
  endif()
  set(_last "${CMAKE_MATCH_3}")
  if(_last STREQUAL "")
    set(_last "${CMAKE_MATCH_1}")
  endif()
  string(APPEND _scrivlet_radicals "{0x${CMAKE_MATCH_1}, 0x${_last}, 0x${CMAKE_MATCH_4}},\n")
endforeach()
file(CONFIGURE OUTPUT ${SCRIVLET_GENERATED_CORE_DIR}/core/print/radical_equivalents.inc
     CONTENT "${_scrivlet_radicals}" @ONLY)
