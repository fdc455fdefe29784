# The scripting tests use gmock's text matchers for Lua's error messages.
target_link_libraries(test_${name} PRIVATE GTest::gmock)
