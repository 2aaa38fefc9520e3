# rc_embed_files(<target> <namespace> <symbol>=<file> ...)
# Builds a static library <target> that carries each file's bytes as
#   const std::span<const unsigned char> <namespace>::<symbol>();
# The bytes are generated into C++ at build time, so the program reads
# nothing from the source tree when it runs.
function(rc_embed_files target ns)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  set(sources)
  set(decls "")
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 sym)
    list(GET parts 1 file)
    get_filename_component(file "${file}" ABSOLUTE)
    set(out ${gen_dir}/${sym}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND rc_embedgen ${file} ${out} ${ns} ${sym}
      DEPENDS rc_embedgen ${file}
      COMMENT "Embedding ${file}"
      VERBATIM)
    list(APPEND sources ${out})
    string(APPEND decls "std::span<const unsigned char> ${sym}();\n")
  endforeach()
  file(WRITE ${gen_dir}/include/${target}.h.tmp
    "#pragma once\n#include <span>\nnamespace ${ns} {\n${decls}}\n")
  file(COPY_FILE ${gen_dir}/include/${target}.h.tmp ${gen_dir}/include/${target}.h ONLY_IF_DIFFERENT)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${gen_dir}/include)
endfunction()
