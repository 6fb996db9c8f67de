# The library's layers: one folder and one object library each, compiled against an include root that holds only
# the layer's own folder and the public and library headers of the layers it uses (directly or through them), all
# under korvane/ as they are installed (#include <korvane/image/image_gris.h>). An #include of a layer above, or of
# another layer's internal header, is then "No such file or directory": a back-edge fails the build. With KORVANE_LAYER_CHECK, every layer is also linked as a shared library with --no-undefined against the
# layers below it only, so that a call into a layer above fails the link as well.
#
# korvane_add_layer(<name> USES <layers below...>
#                   SOURCES <.cpp...> HEADERS <public .h...> [LIBRARY <.h for the layers above...>]
#                   [INTERNAL <.h of this layer only...>])
# called from the layer's folder; file names are relative to it. HEADERS are the public interface: installed under
# include/korvane/<folder>/ and staged in the public include root (${KORVANE_LAYER_ROOT}/public) that the tool and
# the bindings compile against. LIBRARY headers reach the layers above but are neither installed nor public.

get_filename_component(KORVANE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
# The library's own tree: every #include <korvane/...> line is a path from the repository root.
set(KORVANE_LIBRARY_ROOT ${KORVANE_SOURCE_ROOT}/korvane)
set(KORVANE_LAYER_ROOT ${PROJECT_BINARY_DIR}/layers)
file(REMOVE_RECURSE ${KORVANE_LAYER_ROOT}/public)

function(korvane_stage_link target link)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

function(korvane_add_layer name)
  cmake_parse_arguments(L "" "" "USES;SOURCES;HEADERS;LIBRARY;INTERNAL" ${ARGN})
  file(RELATIVE_PATH folder ${KORVANE_LIBRARY_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})

  # Every layer reachable through USES.
  set(visible ${L_USES})
  foreach(used ${L_USES})
    get_property(below GLOBAL PROPERTY KORVANE_LAYER_${used}_VISIBLE)
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)

  # The layer's include root: its own folder whole, the public and library headers of the layers below one by one.
  set(root ${KORVANE_LAYER_ROOT}/${name})
  file(REMOVE_RECURSE ${root})
  korvane_stage_link(${CMAKE_CURRENT_SOURCE_DIR} ${root}/korvane/${folder})
  foreach(used ${visible})
    get_property(used_folder GLOBAL PROPERTY KORVANE_LAYER_${used}_FOLDER)
    get_property(used_headers GLOBAL PROPERTY KORVANE_LAYER_${used}_HEADERS)
    foreach(h ${used_headers})
      korvane_stage_link(${KORVANE_LIBRARY_ROOT}/${used_folder}/${h} ${root}/korvane/${used_folder}/${h})
    endforeach()
  endforeach()

  set(target korvane_${name})
  add_library(${target} OBJECT ${L_SOURCES} ${L_HEADERS} ${L_LIBRARY} ${L_INTERNAL})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PRIVATE ${root})

  if(KORVANE_LAYER_CHECK)
    add_library(${target}_check SHARED $<TARGET_OBJECTS:${target}>)
    set_target_properties(${target}_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KORVANE_LAYER_ROOT}/check)
    target_link_options(${target}_check PRIVATE LINKER:--no-undefined)
    target_link_libraries(${target}_check PRIVATE Threads::Threads)
    foreach(used ${visible})
      target_link_libraries(${target}_check PRIVATE korvane_${used}_check)
    endforeach()
  endif()

  set(public_files "")
  foreach(h ${L_HEADERS})
    list(APPEND public_files ${CMAKE_CURRENT_SOURCE_DIR}/${h})
    korvane_stage_link(${CMAKE_CURRENT_SOURCE_DIR}/${h} ${KORVANE_LAYER_ROOT}/public/korvane/${folder}/${h})
  endforeach()
  install(FILES ${public_files} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvane/${folder} COMPONENT development)

  set_property(GLOBAL PROPERTY KORVANE_LAYER_${name}_VISIBLE ${visible} ${name})
  set_property(GLOBAL PROPERTY KORVANE_LAYER_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY KORVANE_LAYER_${name}_HEADERS ${L_HEADERS} ${L_LIBRARY})
  set_property(GLOBAL APPEND PROPERTY KORVANE_LAYERS ${name})
endfunction()
