dovrin_add_test(ui_settings_tests KEYCHAIN WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowTest.cpp
  LIBS Qt6::Test)

dovrin_add_test(updater_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdaterTest.cpp
  LIBS Qt6::Test)
