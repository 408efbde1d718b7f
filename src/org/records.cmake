# The signed-in user, the organisation and snapshot records, and the organisation store.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Viewer.h
  ${CMAKE_CURRENT_LIST_DIR}/OrgRecords.cpp ${CMAKE_CURRENT_LIST_DIR}/OrgRecords.h
  ${CMAKE_CURRENT_LIST_DIR}/OrgStore.cpp ${CMAKE_CURRENT_LIST_DIR}/OrgStore.h)
