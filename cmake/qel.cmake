# Helpers shared by the project's CMake files.

# Every library made so far, in dependency order (later ones depend on earlier ones).
set(QEL_LIBRARIES "" CACHE INTERNAL "")
# The outside libraries they use, gathered as they are made.
set(QEL_EXTERNAL_LIBRARIES "" CACHE INTERNAL "")

# qel_library(<name> DIRS <folder>... LIBS <dependency>...)
# Builds the .cpp files directly in each folder (not its subfolders) into one static library.
function(qel_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  # Earlier project libraries are not linked here: programs take every one of them whole
  # (qel_link_all), and a plain link beside the whole one would repeat their objects.
  set(QEL_EXTERNAL_LIBRARIES ${QEL_EXTERNAL_LIBRARIES} ${ARG_LIBS} CACHE INTERNAL "")
  target_link_libraries(${name} PUBLIC ${QEL_EXTERNAL_LIBRARIES})
  set(QEL_LIBRARIES ${QEL_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# Links every project library whole, so that static registrations and the throw hook survive.
function(qel_link_all target)
  foreach(lib IN LISTS QEL_LIBRARIES)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  # Backtraces name the program's own functions only when its symbols are exported.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# qel_program(<name> [NO_ENTRY] <source>...)
# A program of the system: its sources, every project library linked whole and the
# entry point that starts the registered application. NO_ENTRY leaves the entry point out
# for a program that brings its own main.
function(qel_program name)
  cmake_parse_arguments(ARG "NO_ENTRY" "" "" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  qel_link_all(${name})
  if(NOT ARG_NO_ENTRY)
    target_link_libraries(${name} PRIVATE qel_entry)
  endif()
endfunction()
