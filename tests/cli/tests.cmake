# The command-line host is tested by running the program itself: the test
# knows where it is built and waits for it.
target_compile_definitions(test_${name} PRIVATE MORVANE_CLI="$<TARGET_FILE:morvane-cli>"
                                                MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(test_${name} morvane-cli)

# The README's "Using it" lines, run as written (the Python example needs a
# library that a plain interpreter can load: not in sanitised builds).
find_program(MORVANE_README_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(readme_python "")
if(MORVANE_README_PYTHON AND NOT MORVANE_SANITIZE)
  set(readme_python ${MORVANE_README_PYTHON})
endif()
add_test(NAME cli.readme_examples
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_examples.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${readme_python})

# Ctrl-C at a terminal during `morvane resize` (the program runs on a
# pseudo-terminal so that its progress bar shows).
find_program(MORVANE_TEST_PYTHON NAMES python3)
if(MORVANE_TEST_PYTHON)
  add_test(NAME cli.resize_interrupt
    COMMAND ${MORVANE_TEST_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/resize_interrupt.py $<TARGET_FILE:morvane-cli>
            ${CMAKE_BINARY_DIR}/cli_resize_interrupt)
endif()
