# Helpers shared by the project's CMake files.
#
# Each dependency layer is one static library that names the project libraries beneath it
# (DEPS) and the outside libraries it calls itself (LIBS); both pass on to whatever links it.
# A program names only the layers it uses and the linker takes from them just the objects
# it reaches, so a program on qel_base alone carries no X11, GL or image library.
#
# Whole-archive linking: no layer needs it today. The throw hook (core/throw_hook.cpp) is
# the one piece that works without being called, and it matters only once tracing is on:
# the call that turns tracing on sits in the same object, so it takes the hook in with it.
# A layer whose objects register themselves during static initialisation, reached by no
# call, is declared WHOLE and is then linked whole wherever it is linked.

# qel_library(<name> DIRS <folder>... [DEPS <project library>...] [LIBS <outside library>...]
#             [WHOLE])
# Builds the .cpp files directly in each folder (not its subfolders) into one static library
# and records it as the owner of those folders (see qel_library_of).
function(qel_library name)
  cmake_parse_arguments(ARG "WHOLE" "" "DIRS;DEPS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
    set_property(GLOBAL PROPERTY QEL_LIBRARY_OF_${dir} ${name})
  endforeach()
  add_library(${name} STATIC ${sources})
  # Batches of files compile as one unit: the shared headers took most of the build's time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set_property(GLOBAL PROPERTY QEL_WHOLE_${name} ${ARG_WHOLE})
  qel_link(${name} PUBLIC ${ARG_DEPS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# qel_link(<target> <PUBLIC|PRIVATE> <project library>...)
# Links project libraries, those declared WHOLE as whole archives. Programs export their
# symbols, so that backtraces name the program's own functions.
function(qel_link target scope)
  foreach(lib IN LISTS ARGN)
    get_property(whole GLOBAL PROPERTY QEL_WHOLE_${lib})
    if(whole)
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${target} ${scope} ${lib})
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()

# qel_link_uses(<target>)
# Links the project libraries that the variable <target>_uses names, qel_base when it is
# unset: the form of bench/, tools/ and fuzz/, whose programs are not sorted by folder.
function(qel_link_uses target)
  if(DEFINED ${target}_uses)
    qel_link(${target} PRIVATE ${${target}_uses})
  else()
    qel_link(${target} PRIVATE qel_base)
  endif()
endfunction()

# qel_library_of(<variable> <folder>)
# The library built from <folder> or, failing that, from its nearest parent folder that
# belongs to one: the library whose tests sit in tests/<folder>/.
function(qel_library_of variable folder)
  set(dir ${folder})
  while(dir)
    get_property(owner GLOBAL PROPERTY QEL_LIBRARY_OF_${dir})
    if(owner)
      set(${variable} ${owner} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  message(FATAL_ERROR "No qel_library builds the folder ${folder} or a parent of it; "
    "name it in the DIRS of the library it belongs to")
endfunction()

# qel_program(<name> [NO_ENTRY] DEPS <project library>... SOURCES <source>...)
# A program of the system: its sources, the layers it uses and the entry point that starts
# the registered application. NO_ENTRY leaves the entry point out for a program that brings
# its own main.
function(qel_program name)
  cmake_parse_arguments(ARG "NO_ENTRY" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qel_link(${name} PRIVATE ${ARG_DEPS})
  if(NOT ARG_NO_ENTRY)
    target_link_libraries(${name} PRIVATE qel_entry)
  endif()
endfunction()
