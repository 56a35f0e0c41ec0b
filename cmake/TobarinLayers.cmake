# Every layer is one library whose headers are included by their path under src/
# ("platform/base/Region.h"). A target may name only the folders of the layers it links: each layer
# publishes an include root of its own in the build tree that holds a link to its folder alone, so an
# include that points up or sideways does not build.
function(tobarin_layer_includes target)
  set(layer_root ${CMAKE_BINARY_DIR}/layer-includes/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${layer_root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${layer_root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${layer_root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${layer_root})
  else()
    target_include_directories(${target} PUBLIC ${layer_root})
  endif()
endfunction()
