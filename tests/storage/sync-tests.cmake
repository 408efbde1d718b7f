# Sync runs and the manual refresh; the sync footer and panel, offscreen.
dovrin_add_test(storage_sync_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncActivityTest.cpp
  LIBS Qt6::Test)
dovrin_add_test(storage_sync_view_tests WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncPanelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncFooterTest.cpp
  LIBS Qt6::Test)
