# rc_layer_tests(<layer> LIBS ... [GUI_LIBS ...] [WHOLE_SUITES ...] [GUI_WHOLE_SUITES ...]):
# every *_test.cpp of the folder goes into <layer>_test, every *_guitest.cpp
# into <layer>_guitest (run on a display). WHOLE_SUITES (GUI_WHOLE_SUITES for
# the GUI tests) name the suites that make what their cases share once and
# run as one test each (see rc_test).
#
# A GUI test that needs a screen of a given size says so in its file name,
# <name>_at_<W>x<H>_guitest.cpp: it becomes a program of its own,
# <layer>_<name>_at_<W>x<H>_guitest, whose cases each run on a display of
# W x H pixels (the others get own-display.sh's default screen).
function(rc_layer_tests layer)
  cmake_parse_arguments(L "" "" "LIBS;GUI_LIBS;WHOLE_SUITES;GUI_WHOLE_SUITES" ${ARGN})
  file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  set(sized_sources ${gui_sources})
  list(FILTER gui_sources EXCLUDE REGEX "_at_[0-9]+x[0-9]+_guitest\\.cpp$")
  list(FILTER sized_sources INCLUDE REGEX "_at_[0-9]+x[0-9]+_guitest\\.cpp$")
  if(unit_sources)
    rc_test(${layer}_test SOURCES ${unit_sources} LIBS ${L_LIBS} WHOLE_SUITES ${L_WHOLE_SUITES})
  endif()
  if(gui_sources)
    rc_test(${layer}_guitest GUI SOURCES ${gui_sources} LIBS ${L_LIBS} ${L_GUI_LIBS}
            WHOLE_SUITES ${L_GUI_WHOLE_SUITES})
  endif()
  foreach(source IN LISTS sized_sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX MATCH "_at_([0-9]+x[0-9]+)_guitest$" size_match ${stem})
    rc_test(${layer}_${stem} GUI SCREEN ${CMAKE_MATCH_1}x24 SOURCES ${source} LIBS ${L_LIBS} ${L_GUI_LIBS})
  endforeach()
endfunction()
