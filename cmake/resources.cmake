# tivor_resources(<target> <file.rc> [INCLUDES dirs...] [DEFINES NAME=value...])
# Compiles the resource script with tivor_rc and links the resources into the
# target (a program or a library; one script per target, which may #include the
# rest). May be called from another folder than the one that made the target.
function(tivor_resources target rcfile)
  cmake_parse_arguments(R "" "" "INCLUDES;DEFINES" ${ARGN})
  get_target_property(done ${target} TIVOR_RESOURCES)
  if(done)
    message(FATAL_ERROR "tivor_resources: ${target} already has resources from ${done}; #include the others from it")
  endif()
  get_filename_component(source ${rcfile} ABSOLUTE)
  get_filename_component(stem ${rcfile} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp)
  set(args)
  foreach(dir ${R_INCLUDES})
    get_filename_component(abs ${dir} ABSOLUTE)
    list(APPEND args -I ${abs})
  endforeach()
  foreach(def ${R_DEFINES})
    list(APPEND args -D ${def})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND tivor_rc ${args} -o ${out} -d ${out}.d ${source}
    DEPENDS tivor_rc ${source}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  # The custom target makes the generated source before the module compiles,
  # wherever the module was defined.
  add_custom_target(${target}_resources DEPENDS ${out})
  add_dependencies(${target} ${target}_resources)
  set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
  set_target_properties(${target} PROPERTIES TIVOR_RESOURCES ${source})
endfunction()
