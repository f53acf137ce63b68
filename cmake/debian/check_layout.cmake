# Read by cpack before it packs: refuses a build whose library folder is not the multiarch one.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TARVENIX_MULTIARCH_LIBDIR
   AND NOT CPACK_TARVENIX_LIBDIR STREQUAL CPACK_TARVENIX_MULTIARCH_LIBDIR)
  message(FATAL_ERROR "The Debian packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(its libraries go to ${CPACK_TARVENIX_LIBDIR}, not ${CPACK_TARVENIX_MULTIARCH_LIBDIR})")
endif()
