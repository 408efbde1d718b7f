# Desktop services: clipboard, opening addresses, system symbols, the theme; and the bundled
# icons and images they draw.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Clipboard.cpp ${CMAKE_CURRENT_LIST_DIR}/Clipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/OpenUrl.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenUrl.h
  ${CMAKE_CURRENT_LIST_DIR}/Symbols.cpp ${CMAKE_CURRENT_LIST_DIR}/Symbols.h
  ${CMAKE_CURRENT_LIST_DIR}/Theme.cpp ${CMAKE_CURRENT_LIST_DIR}/Theme.h)

# The symbol table names the icons; the resource holds exactly those, so adding a row (and running
# tools/icons/refresh) is all it takes to bundle a new icon.
set(_dovrin_icons "${PROJECT_SOURCE_DIR}/resources/icons")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_dovrin_icons}/symbols.tsv")
file(STRINGS "${_dovrin_icons}/symbols.tsv" _dovrin_symbol_rows REGEX "^[^#].*\t")
set(_dovrin_icon_files "${_dovrin_icons}/symbols.tsv" "${_dovrin_icons}/LICENSE")
foreach(row IN LISTS _dovrin_symbol_rows)
  string(REGEX REPLACE "^[^\t]*\t([^\t]*)$" "\\1" file "${row}")
  string(STRIP "${file}" file)
  if(NOT EXISTS "${_dovrin_icons}/${file}")
    message(FATAL_ERROR "resources/icons/symbols.tsv names ${file}, which is not in resources/icons: run tools/icons/refresh")
  endif()
  list(APPEND _dovrin_icon_files "${_dovrin_icons}/${file}")
endforeach()
list(REMOVE_DUPLICATES _dovrin_icon_files)

# Resources of a static library go through qt_add_resources so that every program linking the
# core registers them at start-up, without a Q_INIT_RESOURCE call.
qt_add_resources(dovrin_core "dovrin_icons"
  PREFIX "/icons"
  BASE "${_dovrin_icons}"
  FILES ${_dovrin_icon_files})
qt_add_resources(dovrin_core "dovrin_images"
  PREFIX "/images"
  BASE "${PROJECT_SOURCE_DIR}/resources/images"
  FILES "${PROJECT_SOURCE_DIR}/resources/images/logo.svg")
