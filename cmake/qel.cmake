# Helpers shared by the project's CMake files.

# Every library made so far, in dependency order (later ones depend on earlier ones).
set(QEL_LIBRARIES "" CACHE INTERNAL "")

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
  target_link_libraries(${name} PUBLIC ${QEL_LIBRARIES} ${ARG_LIBS})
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
