# The Markdown parsers as tables of inputs and expected blocks and runs; the view offscreen.
dovrin_add_test(ui_markdown_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MarkdownBlocksTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkdownInlineTest.cpp)
dovrin_add_test(ui_markdown_view_tests WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MarkdownTextTest.cpp
  LIBS Qt6::Test)
target_compile_definitions(ui_markdown_view_tests PRIVATE
  DOVRIN_MARKDOWN_SAMPLE="${CMAKE_CURRENT_LIST_DIR}/data/markdown-sample.md")

# Renders the sample document to a PNG for a person to look at; not a test (see
# scripts/markdown-screenshot).
add_executable(ui_markdown_screenshot ${CMAKE_CURRENT_LIST_DIR}/MarkdownScreenshot.cpp)
dovrin_warnings(ui_markdown_screenshot)
target_link_libraries(ui_markdown_screenshot PRIVATE dovrin_ui dovrin_core)
