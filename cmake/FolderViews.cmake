# Include paths per target. Every include is written from the project root ("engine/X.h"), but
# no target sees the whole root: each folder is seen through a view of its own, a directory in
# the build tree holding one link named after the folder. A target gets a folder's view by
# linking that folder's library, so a folder can include only what its target links, and the
# compiler says so otherwise ("engine/X.h: No such file or directory").

set(LRM_VIEWS ${CMAKE_BINARY_DIR}/views)

# [configure] The view of folder (a link to the whole folder), added to target: PUBLIC for a
# library, INTERFACE for an interface library, PRIVATE for programs and modules.
function(lrm_folder_view target folder)
  set(view ${LRM_VIEWS}/${folder})
  if(NOT IS_SYMLINK ${view}/${folder})
    file(MAKE_DIRECTORY ${view})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type MATCHES "LIBRARY$")
    target_include_directories(${target} PUBLIC ${view})
  else()
    target_include_directories(${target} PRIVATE ${view})
  endif()
endfunction()

# [configure] A view named name that shows only the given headers (paths from the root), added
# to target as lrm_folder_view adds a folder's.
function(lrm_header_view target name)
  foreach(header ${ARGN})
    set(link ${LRM_VIEWS}/${name}/${header})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(folder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${LRM_VIEWS}/${name})
  else()
    target_include_directories(${target} PUBLIC ${LRM_VIEWS}/${name})
  endif()
endfunction()

# The interface headers a host of any language includes: the descriptor, the opcodes, the
# requests. lrm_interface shows these files of host/ and no other.
set(LRM_INTERFACE_HEADERS
  host/EffectOpcode.h
  host/HostRequest.h
  host/InterfaceMacros.h
  host/PluginDescriptor.h)
add_library(lrm_interface INTERFACE)
lrm_header_view(lrm_interface interface ${LRM_INTERFACE_HEADERS})

# [configure] Every target defined in dir and the folders below it, into the variable out.
function(lrm_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    lrm_targets_below(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
