dovrin_add_test(platform_state_tests KEYCHAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PreferencesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeychainTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationsTest.cpp
  LIBS Qt6::Test)
