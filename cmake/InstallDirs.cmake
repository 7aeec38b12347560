# Where cmake --install puts things, below CMAKE_INSTALL_PREFIX (and DESTDIR): the host program
# in bin, its plug-in and the platform library in a private folder of the library folder (found
# through run paths, not the loader's search path), the LV2 bundle where LV2 hosts look, which
# is lib/lv2 even on multiarch systems.
include(GNUInstallDirs)
set(LRM_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBDIR}/lirandomere" CACHE PATH
    "Folder for the plug-in and the platform library, relative to the prefix")
set(LRM_INSTALL_LV2DIR "lib/lv2" CACHE PATH "Folder of LV2 bundles, relative to the prefix")

# The private folder as seen from the installed host program, for its run path and its default
# plug-in: relative, so that an installed tree works wherever it is unpacked.
GNUInstallDirs_get_absolute_install_dir(LRM_INSTALL_FULL_PRIVATEDIR LRM_INSTALL_PRIVATEDIR LIBDIR)
file(RELATIVE_PATH LRM_PRIVATEDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${LRM_INSTALL_FULL_PRIVATEDIR})
GNUInstallDirs_get_absolute_install_dir(LRM_INSTALL_FULL_LV2DIR LRM_INSTALL_LV2DIR LIBDIR)
