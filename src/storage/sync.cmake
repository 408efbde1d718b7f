# Sync runs, their steps and API costs; the manual refresh; the sync footer and panel.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SyncActivity.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncActivity.h
  ${CMAKE_CURRENT_LIST_DIR}/SyncRefresh.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncRefresh.h
  ${CMAKE_CURRENT_LIST_DIR}/SyncStatus.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncStatus.h)
target_sources(dovrin_ui PRIVATE
 ${CMAKE_CURRENT_LIST_DIR}/SyncPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncPanel.h
 ${CMAKE_CURRENT_LIST_DIR}/SyncFooter.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncFooter.h)
