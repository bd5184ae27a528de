# pm_add_resources(TARGET RCFILE [DEPENDS files...])
# Compiles a resource script with tools/rc into C++ that is linked into
# TARGET; the table registers itself as module 0 when the program loads.
function(pm_add_resources target rcfile)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(rcabs ${rcfile} ABSOLUTE)
  get_filename_component(rcname ${rcfile} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.cpp)
  set(dep ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.d)
  add_custom_command(
    OUTPUT ${out}
    COMMAND pmrc ${rcabs} -o ${out} --depfile ${dep}
    DEPENDS pmrc ${rcabs} ${ARG_DEPENDS}
    DEPFILE ${dep}
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE pm_internal)
endfunction()
