# Organisation settings views: the settings page with its rows, the projects editor and the
# person and repository menus. What the rows and menu items are, and the list models of the
# page, need no widgets and are in the core.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneRows.h ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneModels.h ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneModels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgMenuItems.h ${CMAKE_CURRENT_LIST_DIR}/OrgMenuItems.cpp)
target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OrgMenus.h ${CMAKE_CURRENT_LIST_DIR}/OrgMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsEditor.h ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgSettingsPage.h ${CMAKE_CURRENT_LIST_DIR}/OrgSettingsPage.cpp)
