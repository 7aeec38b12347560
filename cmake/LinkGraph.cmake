# The link graph as the configure step leaves it, for the boundary test (tests/boundaries): one
# line per library of the build, "name: what it links". An interface library's links are the
# ones it hands on; every other library's are its own, private ones included, since those too
# bring their folder's view (cmake/FolderViews.cmake).
set(LRM_LINK_GRAPH ${CMAKE_BINARY_DIR}/link-graph.txt)

# [configure] Writes the graph of every library defined below the source root.
function(lrm_write_link_graph)
  lrm_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(text "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      set(links "")
    endif()
    list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
    list(JOIN links " " joined)
    string(APPEND text "${target}: ${joined}\n")
  endforeach()
  file(WRITE ${LRM_LINK_GRAPH} "${text}")
endfunction()
