# rc_layer_library(<layer> DEPS ...)
# The library rc_<layer> from every .cpp of the folder. A layer links only the
# layers below it (and third-party libraries); headers are included as
# "layer/file.h" from src/.
function(rc_layer_library layer)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A layer with headers only (or none yet) still exists for its users.
    add_library(rc_${layer} INTERFACE)
    target_include_directories(rc_${layer} INTERFACE ${RC_SRC_DIR})
    target_link_libraries(rc_${layer} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(rc_${layer} STATIC ${sources})
  target_include_directories(rc_${layer} PUBLIC ${RC_SRC_DIR})
  target_link_libraries(rc_${layer} PUBLIC ${L_DEPS})
endfunction()
