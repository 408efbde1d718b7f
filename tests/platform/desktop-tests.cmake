dovrin_add_test(platform_desktop_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenUrlTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SymbolsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp)
