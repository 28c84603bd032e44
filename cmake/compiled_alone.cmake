# Library sources that compile as translation units of their own in the unity build: each
# declares names in an anonymous namespace (or declarations of the runtime) that clash with
# a neighbour's.
set(library_sources_compiled_alone
  # Replaces the C++ runtime's __cxa_throw, which other units see declared by <exception>.
  core/throw_hook.cpp
  gl/render/object.cpp
  gl/materials/program_data_apply.cpp
  gl/core/texture_3d.cpp
  gl/backends/opengl/extensions.cpp
)
