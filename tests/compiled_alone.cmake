# Test sources that compile as translation units of their own in the unity build: the X
# headers' macros (None, Bool, Status...) break GoogleTest's and a neighbour's code, and a
# replaced global operator new, inlined beside GoogleTest's, fails the mismatched-new-delete
# check. Every other test file keeps its names in a namespace of its own (see README.md).
set(tests_compiled_alone
  datafile/collection_lookup_test.cpp
  graphics/display_test.cpp
  graphics/gl_context_test.cpp
  graphics/monitor_test.cpp
  graphics/window_fullscreen_test.cpp
  graphics/window_test.cpp
  graphics/x_tools_helpers.cpp
  input/keyboard_test.cpp
  input/keys_test.cpp
)
