# The plug-in: one module whose only export is main. Each product folder builds a static
# library (lrm_<folder>) that the module links. The entry file sits in the module itself so
# that its load-time constructor is never dropped by the linker.
add_library(lirandomere MODULE ${CMAKE_SOURCE_DIR}/host/PluginEntry.cpp)
set_target_properties(lirandomere PROPERTIES PREFIX "" OUTPUT_NAME lirandomere)
# The editor and the GUI toolkit have no library on this branch yet; they join when they do.
foreach(lib lrm_editor lrm_gui)
  if(TARGET ${lib})
    target_link_libraries(lirandomere PRIVATE ${lib})
  endif()
endforeach()
target_link_libraries(lirandomere PRIVATE lrm_effect lrm_engine lrm_host platform)
set_target_properties(lirandomere PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
target_link_options(lirandomere PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/host/exports.map
  -Wl,--no-undefined)
set_target_properties(lirandomere PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/host/exports.map)
# Bitmap resources: compiled into the module itself, so that their load-time registration runs
# under this module's handle (see resources/).
target_sources(lirandomere PRIVATE ${LRM_RESOURCES_SOURCE})
add_dependencies(lirandomere lrm_embedded_resources)
install(TARGETS lirandomere LIBRARY DESTINATION ${LRM_INSTALL_PRIVATEDIR})
