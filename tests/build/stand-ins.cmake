# Stand-ins for what the real build defines, so that only the module rules are exercised.
function(dovrin_warnings target)
endfunction()
function(dovrin_forbid_widgets target)
endfunction()
add_library(Qt6::Widgets INTERFACE IMPORTED)
add_library(Qt6::Svg INTERFACE IMPORTED)
include(${DOVRIN_CMAKE_DIR}/DovrinModules.cmake)
