# The Debian package: `cpack -G DEB` in the build directory (scripts/package does it).
# It holds what cmake/install.cmake installs, under /usr.
set(CPACK_PACKAGE_NAME zovuvara)
set(CPACK_PACKAGE_VENDOR "zovuvara")
set(CPACK_PACKAGE_CONTACT "zovuvara maintainers <maintainers@zovuvara.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file lister door for bulletin-board systems")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zovuvara)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary above it and indents it for the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "A BBS starts zovuvara for one caller on one node. It shows the BBS's file
areas page by page in colour (ANSI or AVATAR), searches for new files, file
names and keywords, lets the caller tag files for download and hands the tag
list and the remaining time back to the BBS in its own binary files. The sysop
watches the call on a local screen and has keys of his own.

The caller is reached on standard input/output, a serial device or a socket;
file bases copied from DOS are used as they are. The package also holds
zovuvara-genbbs, which writes a sample BBS to try the lister on.")

include(CPack)
