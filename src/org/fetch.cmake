# The snapshot's GitHub side: raw replies, query texts, search and member paging, the
# organisation list and counts, item details, and the full or delta snapshot fetch.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RawRecords.cpp ${CMAKE_CURRENT_LIST_DIR}/RawRecords.h
  ${CMAKE_CURRENT_LIST_DIR}/SnapshotQueries.cpp ${CMAKE_CURRENT_LIST_DIR}/SnapshotQueries.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchPaging.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchPaging.h
  ${CMAKE_CURRENT_LIST_DIR}/PeopleQueries.cpp ${CMAKE_CURRENT_LIST_DIR}/PeopleQueries.h
  ${CMAKE_CURRENT_LIST_DIR}/OrgListQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/OrgListQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/ItemDetailQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/ItemDetailQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/SnapshotFetch.cpp ${CMAKE_CURRENT_LIST_DIR}/SnapshotFetch.h)
