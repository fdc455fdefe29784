# The Python binding's tests (python/tests) run with pytest under the
# system's Python 3 against the library of this build. A sanitised library
# cannot be loaded into a plain interpreter, so those builds leave them out.
find_program(MORVANE_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MORVANE_PYTHON3)
  find_program(MORVANE_PYTHON3 python3)
endif()
if(MORVANE_PYTHON3 AND NOT MORVANE_SANITIZE)
  add_test(NAME python.pytest
    COMMAND ${MORVANE_PYTHON3} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
  set_tests_properties(python.pytest PROPERTIES
    ENVIRONMENT "MORVANE_LIBRARY=$<TARGET_FILE:morvane>;PYTHONPATH=${PROJECT_SOURCE_DIR}/python")
endif()
if(MORVANE_PYTHON3 AND NOT MORVANE_SANITIZE)
  # The package installs with pip (the system's setuptools, no download)
  # and then imports from where it was installed.
  add_test(NAME python.pip_install
    COMMAND bash -c "set -e; d=$(mktemp -d); trap 'rm -rf $d' EXIT; cp -r '${PROJECT_SOURCE_DIR}/python' $d/src; \
${MORVANE_PYTHON3} -m pip install -q --no-build-isolation --no-deps --target $d/site $d/src 2>/dev/null; \
cd $d; PYTHONPATH=$d/site ${MORVANE_PYTHON3} -c 'import morvane, sys; assert morvane.__file__.startswith(sys.argv[1]); assert \"Levels\" in morvane.effects()' $d/site")
  set_tests_properties(python.pip_install PROPERTIES ENVIRONMENT "MORVANE_LIBRARY=$<TARGET_FILE:morvane>")
endif()
