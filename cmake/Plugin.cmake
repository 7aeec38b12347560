# The plug-in: one module whose only export is main. Each product folder builds a static
# library (lrm_<folder>); the module links those that exist. The entry file sits in the
# module itself so that its load-time constructor is never dropped by the linker.
add_library(lirandomere MODULE ${CMAKE_SOURCE_DIR}/host/PluginEntry.cpp)
set_target_properties(lirandomere PROPERTIES PREFIX "" OUTPUT_NAME lirandomere)
foreach(lib lrm_editor lrm_gui lrm_effect lrm_engine lrm_resources lrm_host)
  if(TARGET ${lib})
    target_link_libraries(lirandomere PRIVATE ${lib})
  endif()
endforeach()
if(TARGET platform)
  target_link_libraries(lirandomere PRIVATE platform)
  set_target_properties(lirandomere PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endif()
target_link_options(lirandomere PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/host/exports.map
  -Wl,--no-undefined)
set_target_properties(lirandomere PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/host/exports.map)
# Bitmap resources: compiled into the module itself, so that their load-time registration runs
# under this module's handle (see resources/).
if(DEFINED LRM_RESOURCES_SOURCE)
  target_sources(lirandomere PRIVATE ${LRM_RESOURCES_SOURCE})
  add_dependencies(lirandomere lrm_embedded_resources)
endif()
