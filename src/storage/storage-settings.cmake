# The storage pane's model: cache sizes and clears, the user's data, erasing everything.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StorageSettings.cpp ${CMAKE_CURRENT_LIST_DIR}/StorageSettings.h)
