# The device flow and the sign-in screen.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeviceFlow.cpp ${CMAKE_CURRENT_LIST_DIR}/DeviceFlow.h
  ${CMAKE_CURRENT_LIST_DIR}/SignInFlow.cpp ${CMAKE_CURRENT_LIST_DIR}/SignInFlow.h)
target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SignInView.cpp ${CMAKE_CURRENT_LIST_DIR}/SignInView.h)
