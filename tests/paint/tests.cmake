# The paint program's tests drive the real program in a window under Xvfb;
# they need the program built (GTK 4 present). Without it they skip.
target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/morvane-paint)
if(TARGET morvane-paint)
  add_dependencies(test_${name} morvane-paint)
  target_compile_definitions(test_${name} PRIVATE MORVANE_PAINT_PROGRAM="$<TARGET_FILE:morvane-paint>"
                                                  MORVANE_PAINT_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
endif()
# The event reader has no engine or GTK in it; the tests read files with it.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/morvane-paint/events.cpp)
# Once the engine's header declares the effect catalogue, the replayed
# session applies an effect too.
file(READ ${PROJECT_SOURCE_DIR}/include/morvane/morvane.h paint_header)
string(FIND "${paint_header}" "MRV_IPLImageProcess(" paint_has_effects)
if(NOT paint_has_effects EQUAL -1)
  target_compile_definitions(test_${name} PRIVATE MORVANE_PAINT_TEST_EFFECTS)
endif()
