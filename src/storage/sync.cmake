# Sync runs, their steps and API costs.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SyncActivity.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncActivity.h)
