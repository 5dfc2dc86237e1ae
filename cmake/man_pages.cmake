# Manual pages: docs/man/*.1.md, written in pandoc's Markdown, built to roff by `cmake --build
# <dir> --target man` into <dir>/man/. Packaging installs them.

find_program(PANDOC_EXECUTABLE pandoc)
file(GLOB MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.md)
set(MAN_PAGES)
foreach(source ${MAN_SOURCES})
  get_filename_component(page ${source} NAME_WLE)
  set(out ${CMAKE_BINARY_DIR}/man/${page})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${PANDOC_EXECUTABLE} --standalone --from markdown --to man ${source} --output ${out}
    DEPENDS ${source}
    COMMENT "Manual page ${page}"
    VERBATIM)
  list(APPEND MAN_PAGES ${out})
endforeach()
if(PANDOC_EXECUTABLE)
  add_custom_target(man DEPENDS ${MAN_PAGES})
else()
  add_custom_target(man COMMAND ${CMAKE_COMMAND} -E echo "pandoc is needed to build the manual pages" COMMAND false)
endif()
