# The peers program: our figures beside libmypaint's dabs and libvips'
# composite. Built with the benchmarks only, and only when both libraries are
# installed; nothing else links them.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(MORVANE_PEERS QUIET IMPORTED_TARGET libmypaint vips)
endif()
find_package(OpenMP QUIET COMPONENTS CXX)
if(MORVANE_PEERS_FOUND AND OpenMP_CXX_FOUND)
  add_executable(bench_peers ${PROJECT_SOURCE_DIR}/bench/peers/peers.cpp)
  set_target_properties(bench_peers PROPERTIES OUTPUT_NAME peers
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench EXCLUDE_FROM_ALL ON)
  target_link_libraries(bench_peers PRIVATE morvane_internal PkgConfig::MORVANE_PEERS OpenMP::OpenMP_CXX)
  add_dependencies(morvane-benchmarks bench_peers)
else()
  message(STATUS "bench/peers left out: libmypaint-dev, libvips-dev or OpenMP not found")
endif()
