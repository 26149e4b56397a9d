# Fails when a source of a layer includes a header of a layer above it. The
# layers, from the bottom: BaseLib, geometry, MeshLib, converter.
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
set(layers BaseLib geometry MeshLib converter)
set(violations "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.in")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^/\"]*)/.*$" "\\1" included_layer "${line}")
      list(FIND layers "${included_layer}" included_rank)
      if(included_rank GREATER rank)
        string(STRIP "${line}" line)
        string(APPEND violations "  ${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes of a higher layer (BaseLib -> geometry -> MeshLib -> converter):\n"
    "${violations}")
endif()
