# Text drawing: FreeType for glyphs, fontconfig to turn the font record into a
# font file. Only src/platform/imaging/text*.cpp includes them.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_link_libraries(morvane_objects PUBLIC Freetype::Freetype Fontconfig::Fontconfig)
target_link_libraries(morvane PRIVATE Freetype::Freetype Fontconfig::Fontconfig)
