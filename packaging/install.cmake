# Installing tsyfx: the program, the module and the host stand-in it links
# (in a private library folder found through the run path), a man page and
# bash completion; CPack builds a Debian package of the same.
include(GNUInstallDirs)

set(TSY_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tsyfx)
set_target_properties(tsyfx PROPERTIES INSTALL_RPATH "$ORIGIN/../${TSY_INSTALL_LIBDIR}")
set_target_properties(tsycfx32 tsyhost PROPERTIES INSTALL_RPATH "$ORIGIN")
# The installed tsyfx finds the module beside its libraries.
target_compile_definitions(tsyfx PRIVATE TSY_INSTALLED_MODULE="../${TSY_INSTALL_LIBDIR}/libtsycfx32.so")

install(TARGETS tsyfx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tsycfx32 tsyhost LIBRARY DESTINATION ${TSY_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tsyfx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tsyfx.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tsyfx)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tsyfx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TSYCFX32 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runs the TSYCFX32 audio effects on sound files")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
