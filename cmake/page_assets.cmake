# Builds the page (esbuild bundle + combined style sheet) into ${PAGE_OUT_DIR}, then packs every
# file of it, Brotli-compressed, into the scrivlet_assets library. Any change to a page file, to
# the shell's injected scripts or to the npm lockfile rebuilds the table.

find_program(NODE_EXECUTABLE node REQUIRED)

set(PAGE_SRC_DIR ${CMAKE_SOURCE_DIR}/src/renderer)
set(PAGE_OUT_DIR ${CMAKE_BINARY_DIR}/page)
set(INJECTED_DIR ${CMAKE_SOURCE_DIR}/src/shell/injected)
set(ASSETS_GEN_DIR ${CMAKE_BINARY_DIR}/generated)

file(GLOB_RECURSE PAGE_SOURCES CONFIGURE_DEPENDS ${PAGE_SRC_DIR}/*)
file(GLOB INJECTED_SOURCES CONFIGURE_DEPENDS ${INJECTED_DIR}/*.js)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/page.stamp
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/build_page.mjs ${PAGE_SRC_DIR} ${PAGE_OUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page.stamp
  DEPENDS ${PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/tools/build_page.mjs ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building the page with esbuild"
  VERBATIM)

add_executable(asset_packer tools/asset_packer.cpp)
target_compile_options(asset_packer PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(asset_packer PRIVATE PkgConfig::BROTLI PkgConfig::GLIB)

set(ASSETS_GENERATED ${ASSETS_GEN_DIR}/asset_table_data.cpp ${ASSETS_GEN_DIR}/asset_blob.S)
add_custom_command(
  OUTPUT ${ASSETS_GENERATED} ${ASSETS_GEN_DIR}/asset_blob.bin
  COMMAND asset_packer ${PAGE_OUT_DIR} ${INJECTED_DIR} ${ASSETS_GEN_DIR}
  DEPENDS asset_packer ${CMAKE_BINARY_DIR}/page.stamp ${INJECTED_SOURCES}
  COMMENT "Packing the page into the asset table"
  VERBATIM)

add_library(scrivlet_assets STATIC ${ASSETS_GENERATED})
target_include_directories(scrivlet_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
set_source_files_properties(${ASSETS_GEN_DIR}/asset_blob.S PROPERTIES
  OBJECT_DEPENDS ${ASSETS_GEN_DIR}/asset_blob.bin)
