# The row decoration of hidden items.
target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HideableRow.cpp ${CMAKE_CURRENT_LIST_DIR}/HideableRow.h)
