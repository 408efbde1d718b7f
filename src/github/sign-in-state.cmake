# The sign-in state: the token in the keychain, AuthStore, personal accounts and the move from
# the older bundle identifier.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TokenKeychain.cpp ${CMAKE_CURRENT_LIST_DIR}/TokenKeychain.h
  ${CMAKE_CURRENT_LIST_DIR}/AuthStore.cpp ${CMAKE_CURRENT_LIST_DIR}/AuthStore.h
  ${CMAKE_CURRENT_LIST_DIR}/PersonalAccounts.cpp ${CMAKE_CURRENT_LIST_DIR}/PersonalAccounts.h
  ${CMAKE_CURRENT_LIST_DIR}/BundleMove.cpp ${CMAKE_CURRENT_LIST_DIR}/BundleMove.h)
