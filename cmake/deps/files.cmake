# Pen tablets are read from the kernel's event devices through libevdev.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBEVDEV REQUIRED IMPORTED_TARGET libevdev)
target_link_libraries(morvane_objects PUBLIC PkgConfig::LIBEVDEV)
target_link_libraries(morvane PRIVATE PkgConfig::LIBEVDEV)
