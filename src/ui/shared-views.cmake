# The small views every page draws with (the kit: labels, link buttons, dividers), the painted
# rows of long lists, and the searchable picker. Their rules (relative-date words, label colours,
# the picker's ranking and keys) and the picture cache are in the core; the widgets are in the
# views library.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AvatarCache.cpp ${CMAKE_CURRENT_LIST_DIR}/AvatarCache.h
  ${CMAKE_CURRENT_LIST_DIR}/LabelColor.cpp ${CMAKE_CURRENT_LIST_DIR}/LabelColor.h
  ${CMAKE_CURRENT_LIST_DIR}/RelativeDateText.cpp ${CMAKE_CURRENT_LIST_DIR}/RelativeDateText.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchableChoices.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchableChoices.h)

target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Avatar.cpp ${CMAKE_CURRENT_LIST_DIR}/Avatar.h
  ${CMAKE_CURRENT_LIST_DIR}/AvatarStack.cpp ${CMAKE_CURRENT_LIST_DIR}/AvatarStack.h
  ${CMAKE_CURRENT_LIST_DIR}/Banner.cpp ${CMAKE_CURRENT_LIST_DIR}/Banner.h
  ${CMAKE_CURRENT_LIST_DIR}/CountBadge.cpp ${CMAKE_CURRENT_LIST_DIR}/CountBadge.h
  ${CMAKE_CURRENT_LIST_DIR}/Kit.cpp ${CMAKE_CURRENT_LIST_DIR}/Kit.h
  ${CMAKE_CURRENT_LIST_DIR}/LabelChip.cpp ${CMAKE_CURRENT_LIST_DIR}/LabelChip.h
  ${CMAKE_CURRENT_LIST_DIR}/Pill.cpp ${CMAKE_CURRENT_LIST_DIR}/Pill.h
  ${CMAKE_CURRENT_LIST_DIR}/RelativeDate.cpp ${CMAKE_CURRENT_LIST_DIR}/RelativeDate.h
  ${CMAKE_CURRENT_LIST_DIR}/RowList.cpp ${CMAKE_CURRENT_LIST_DIR}/RowList.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchablePicker.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchablePicker.h
  ${CMAKE_CURRENT_LIST_DIR}/Spinner.cpp ${CMAKE_CURRENT_LIST_DIR}/Spinner.h)
