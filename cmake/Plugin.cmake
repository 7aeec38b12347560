# The plug-in: one module whose only export is main. Each product folder builds a static
# library (lrm_<folder>) that the module links. The entry file sits in the module itself so
# that its load-time constructor is never dropped by the linker.
add_library(lirandomere MODULE ${CMAKE_SOURCE_DIR}/host/PluginEntry.cpp)
set_target_properties(lirandomere PROPERTIES PREFIX "" OUTPUT_NAME lirandomere)
# The effect makes the panel as its editor (lrm_editor_factory brings lrm_editor and lrm_gui).
target_link_libraries(lirandomere PRIVATE lrm_editor_factory lrm_effect lrm_engine lrm_host
                                          platform)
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
