# The allocation-failure sweep needs its own `new` (new_hook.cpp, part of the
# executable) and the fuzz seed corpus as a source of small picture files.
target_compile_definitions(test_${name} PRIVATE MORVANE_FUZZ_CORPUS="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus")
