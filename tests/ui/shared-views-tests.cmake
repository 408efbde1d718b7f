# The shared views: their rules and the picture cache without a window, then the widgets offscreen.
dovrin_add_test(ui_shared_core_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RelativeDateTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchableChoicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AvatarCacheTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureServer.h
  LIBS dovrin_github_sim_fixture dovrin_test_support Qt6::Test)

dovrin_add_test(ui_shared_view_tests WIDGETS SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SharedViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchablePickerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureServer.h
  LIBS dovrin_test_support Qt6::Test)
