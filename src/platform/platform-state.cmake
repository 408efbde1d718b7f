# Preferences, window-scoped values, the keychain and notifications.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp ${CMAKE_CURRENT_LIST_DIR}/Preferences.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowState.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowState.h
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp ${CMAKE_CURRENT_LIST_DIR}/Keychain.h
  ${CMAKE_CURRENT_LIST_DIR}/Notifications.cpp ${CMAKE_CURRENT_LIST_DIR}/Notifications.h)
