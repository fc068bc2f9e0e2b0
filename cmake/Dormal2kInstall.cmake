# The libraries as an installed package, in the "dev" component (the Debian package
# dormal2k-dev): the static libraries, their public headers, a CMake package
#   find_package(Dormal2k REQUIRED)   target_link_libraries(app PRIVATE Dormal2k::convert)
# and a pkg-config file (pkg-config --cflags --libs dormal2k; --static for io and batch).
# Included at the end of libs/CMakeLists.txt, where the library targets exist.

include(CMakePackageConfigHelpers)

# Every library, each before those it depends on: the order static linking needs. Their
# private dependencies (libzip, expat, zlib for io; GDAL for gis) are found again by the
# package configuration.
set(DORMAL2K_EXPORTED_LIBRARIES text_it gis batch io convert grid geodesy)

set(DORMAL2K_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Dormal2k)
# Libraries built with a sanitizer need its run-time library in whatever links them.
set(DORMAL2K_SANITIZER_LINK "")
if(DORMAL2K_SANITIZE OR DORMAL2K_FUZZ)
  set(DORMAL2K_SANITIZER_LINK -fsanitize=address,undefined)
elseif(DORMAL2K_TSAN)
  set(DORMAL2K_SANITIZER_LINK -fsanitize=thread)
endif()
foreach(lib IN LISTS DORMAL2K_EXPORTED_LIBRARIES)
  # The public headers need C++20 (defaulted comparisons): a consumer gets it with the target.
  target_compile_features(dormal_${lib} PUBLIC cxx_std_20)
  if(DORMAL2K_SANITIZER_LINK)
    target_link_options(dormal_${lib} INTERFACE $<INSTALL_INTERFACE:${DORMAL2K_SANITIZER_LINK}>)
  endif()
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/include/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  list(APPEND dormal2k_exported_targets dormal_${lib})
endforeach()
install(TARGETS ${dormal2k_exported_targets} EXPORT Dormal2kTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT Dormal2kTargets NAMESPACE Dormal2k:: DESTINATION ${DORMAL2K_CMAKE_DIR} COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Dormal2kConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Dormal2kConfig.cmake INSTALL_DESTINATION ${DORMAL2K_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Dormal2kConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Dormal2kConfig.cmake ${PROJECT_BINARY_DIR}/Dormal2kConfigVersion.cmake
        DESTINATION ${DORMAL2K_CMAKE_DIR} COMPONENT dev)

# pkg-config: the paths relative to the file's own folder, so that the package can be
# installed under any prefix (or DESTDIR) and still be found with PKG_CONFIG_PATH.
# gis is left out (GDAL is a CMake dependency there). convert and text_it still call each
# other: a linker group, as pkg-config drops a library named twice.
set(DORMAL2K_PC_LIBS "-ldormal_batch -ldormal_io -Wl,--start-group -ldormal_text_it -ldormal_convert -Wl,--end-group -ldormal_grid -ldormal_geodesy")
if(DORMAL2K_SANITIZER_LINK)
  string(APPEND DORMAL2K_PC_LIBS " ${DORMAL2K_SANITIZER_LINK}")
endif()
file(RELATIVE_PATH DORMAL2K_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" DORMAL2K_PC_PREFIX "\${pcfiledir}/${DORMAL2K_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dormal2k.pc.in ${PROJECT_BINARY_DIR}/dormal2k.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dormal2k.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
