# The desktop bridges: cairo for PDF documents, X11 (with the shared-memory
# extension) for the clipboard and screen capture, SANE for scanners.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MORVANE_CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(MORVANE_X11 REQUIRED IMPORTED_TARGET x11 xext)
pkg_check_modules(MORVANE_SANE REQUIRED IMPORTED_TARGET sane-backends)
target_link_libraries(morvane_objects PUBLIC PkgConfig::MORVANE_CAIRO PkgConfig::MORVANE_X11 PkgConfig::MORVANE_SANE)
target_link_libraries(morvane PRIVATE PkgConfig::MORVANE_CAIRO PkgConfig::MORVANE_X11 PkgConfig::MORVANE_SANE)
