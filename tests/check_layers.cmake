# Fails when a source includes a header of a layer above it.
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# The layers, from the bottom: BaseLib, geometry, MeshLib, converter. Within
# converter/, the deck model and the stages of a conversion in pipeline
# order, then the driver (the files at converter/'s top):
#   converter/model -> read -> assemble -> export -> project -> driver
# A stage may include the model, the libraries, and the stages before it; it
# never includes a stage after it, nor the driver.
set(layers BaseLib geometry MeshLib converter/model converter/read converter/assemble
  converter/export converter/project converter)

# The rank of a path in `layers` (its folder, or converter/ for a file at
# converter's top), -1 when it belongs to none.
function(layer_rank path out)
  set(rank -1)
  if(path MATCHES "^(BaseLib|geometry|MeshLib)/")
    list(FIND layers "${CMAKE_MATCH_1}" rank)
  elseif(path MATCHES "^converter/([^/]+)/")
    list(FIND layers "converter/${CMAKE_MATCH_1}" rank)
    if(rank EQUAL -1)
      list(FIND layers converter rank)
    endif()
  elseif(path MATCHES "^converter/[^/]+$")
    list(FIND layers converter rank)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(violations "")
set(sources "")
foreach(folder BaseLib geometry MeshLib converter)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
    "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.in")
  list(APPEND sources ${found})
endforeach()
foreach(source IN LISTS sources)
  layer_rank("${source}" rank)
  if(rank EQUAL -1)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    layer_rank("${included}" included_rank)
    if(included_rank GREATER rank)
      string(STRIP "${line}" line)
      string(APPEND violations "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(violations)
  string(REPLACE ";" " -> " order "${layers}")
  message(FATAL_ERROR "Includes of a higher layer or a later stage (${order}):\n"
    "${violations}")
endif()
