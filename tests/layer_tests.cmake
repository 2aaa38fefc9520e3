# rc_layer_tests(<layer> LIBS ... [GUI_LIBS ...] [WHOLE_SUITES ...] [GUI_WHOLE_SUITES ...]):
# every *_test.cpp of the folder goes into <layer>_test, every *_guitest.cpp
# into <layer>_guitest (run on a display). WHOLE_SUITES (GUI_WHOLE_SUITES for
# the GUI tests) name the suites that make what their cases share once and
# run as one test each (see rc_test).
function(rc_layer_tests layer)
  cmake_parse_arguments(L "" "" "LIBS;GUI_LIBS;WHOLE_SUITES;GUI_WHOLE_SUITES" ${ARGN})
  file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  if(unit_sources)
    rc_test(${layer}_test SOURCES ${unit_sources} LIBS ${L_LIBS} WHOLE_SUITES ${L_WHOLE_SUITES})
  endif()
  if(gui_sources)
    rc_test(${layer}_guitest GUI SOURCES ${gui_sources} LIBS ${L_LIBS} ${L_GUI_LIBS}
            WHOLE_SUITES ${L_GUI_WHOLE_SUITES})
  endif()
endfunction()
