# What the tests need, looked for only when they are built (BUILD_TESTING):
# GoogleTest and libvterm (the imported target "vterm").
#
# lenslog_test(name sources... LIBS libs... [DEFINITIONS defs...]
#              [DEPENDS targets...])
# adds one GoogleTest executable with its compile definitions and the targets
# it needs built first; without BUILD_TESTING it adds nothing.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  find_path(LENSLOG_VTERM_INCLUDE_DIR vterm.h REQUIRED)
  find_library(LENSLOG_VTERM_LIBRARY vterm REQUIRED)
  add_library(vterm UNKNOWN IMPORTED)
  set_target_properties(vterm PROPERTIES
    IMPORTED_LOCATION "${LENSLOG_VTERM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LENSLOG_VTERM_INCLUDE_DIR}")
endif()

function(lenslog_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
