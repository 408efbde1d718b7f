# The settings window and its pages.
target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SettingsForm.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsGeneral.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsGeneral.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsServer.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsServer.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStorage.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsStorage.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsWindow.h)

# The updater layer (core: no widgets) that the "Check for Updates…" command and the Server page use.
target_sources(dovrin_core PRIVATE
  ${PROJECT_SOURCE_DIR}/src/platform/Updater.cpp ${PROJECT_SOURCE_DIR}/src/platform/Updater.h)
