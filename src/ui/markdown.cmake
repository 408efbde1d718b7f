# The Markdown view: the block and inline parsers (no widgets) and the view that lays them out.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownBlocks.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkdownBlocks.h
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownInline.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkdownInline.h)
target_sources(dovrin_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownText.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkdownText.h)
