# rc_layer_tests(<layer> LIBS ...): every *_test.cpp of the folder goes into
# <layer>_test, every *_guitest.cpp into <layer>_guitest (run on a display).
function(rc_layer_tests layer)
  cmake_parse_arguments(L "" "" "LIBS;GUI_LIBS" ${ARGN})
  file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  if(unit_sources)
    rc_test(${layer}_test SOURCES ${unit_sources} LIBS ${L_LIBS})
  endif()
  if(gui_sources)
    rc_test(${layer}_guitest GUI SOURCES ${gui_sources} LIBS ${L_LIBS} ${L_GUI_LIBS})
  endif()
endfunction()
