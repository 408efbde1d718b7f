# The store of the user's own data, its records, and the hidden items kept in it.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UserRecords.cpp ${CMAKE_CURRENT_LIST_DIR}/UserRecords.h
  ${CMAKE_CURRENT_LIST_DIR}/UserDatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/UserDatabase.h
  ${CMAKE_CURRENT_LIST_DIR}/HiddenStore.cpp ${CMAKE_CURRENT_LIST_DIR}/HiddenStore.h)
