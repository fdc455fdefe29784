# Filter scripts run on Lua 5.1 or on LuaJIT 2.1 (same C interface). Only
# src/scripting/ includes the Lua headers. MORVANE_LUA picks the engine; both
# pass the same tests (scripts/test-lua-engines.sh runs the scripting tests and
# the benchmark against the other one in a build folder of its own).
set(MORVANE_LUA "lua5.1" CACHE STRING "Lua engine for filter scripts: lua5.1 or luajit")
set_property(CACHE MORVANE_LUA PROPERTY STRINGS lua5.1 luajit)
find_package(PkgConfig REQUIRED)
if(MORVANE_LUA STREQUAL "luajit")
  pkg_check_modules(MORVANE_LUA_PKG REQUIRED IMPORTED_TARGET luajit)
elseif(MORVANE_LUA STREQUAL "lua5.1")
  pkg_check_modules(MORVANE_LUA_PKG REQUIRED IMPORTED_TARGET lua5.1)
else()
  message(FATAL_ERROR "MORVANE_LUA must be lua5.1 or luajit, not '${MORVANE_LUA}'")
endif()
message(STATUS "Filter scripts run on ${MORVANE_LUA} ${MORVANE_LUA_PKG_VERSION}")
target_link_libraries(morvane_objects PUBLIC PkgConfig::MORVANE_LUA_PKG)
target_link_libraries(morvane PRIVATE PkgConfig::MORVANE_LUA_PKG)
