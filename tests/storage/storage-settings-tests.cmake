dovrin_add_test(storage_settings_tests KEYCHAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StorageSettingsTest.cpp
  LIBS Qt6::Test)
