# Hardening: position-independent executables, and in the optimised builds
# fortified string and memory functions, the stack protector and read-only
# relocations bound at start. A flag the toolchain already applies by default (a
# compiler that predefines _FORTIFY_SOURCE or builds PIE by itself) is left
# to it; the sanitizer and fuzz builds have their own instrumentation and
# take none of this.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

option(LENSLOG_HARDENING "harden the optimised builds (fortify, stack protector, PIE, relro, now)" ON)

if(LENSLOG_HARDENING AND NOT LENSLOG_SANITIZE AND NOT LENSLOG_FUZZ)
  set(lenslog_optimised "$<NOT:$<CONFIG:Debug>>")

  set(CMAKE_REQUIRED_FLAGS "-O2")
  check_cxx_source_compiles("
    #include <cstring>
    #ifndef _FORTIFY_SOURCE
    #error not fortified
    #endif
    int main() { return 0; }" LENSLOG_FORTIFIED_BY_DEFAULT)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT LENSLOG_FORTIFIED_BY_DEFAULT)
    add_compile_definitions("$<${lenslog_optimised}:_FORTIFY_SOURCE=2>")
  endif()

  check_cxx_compiler_flag(-fstack-protector-strong LENSLOG_HAS_STACK_PROTECTOR)
  if(LENSLOG_HAS_STACK_PROTECTOR)
    add_compile_options("$<${lenslog_optimised}:-fstack-protector-strong>")
  endif()

  # Position-independent executables: every library is static and linked
  # into a program, so all of it is compiled as -fPIE (never -fPIC, whose
  # interposable functions the compiler may not inline).
  check_cxx_source_compiles("
    #ifndef __PIE__
    #error not PIE
    #endif
    int main() { return 0; }" LENSLOG_PIE_BY_DEFAULT)
  if(NOT LENSLOG_PIE_BY_DEFAULT)
    check_cxx_compiler_flag(-fPIE LENSLOG_HAS_PIE)
    check_linker_flag(CXX -pie LENSLOG_HAS_PIE_LINK)
    if(LENSLOG_HAS_PIE AND LENSLOG_HAS_PIE_LINK)
      add_compile_options(-fPIE)
      add_link_options(-pie)
    endif()
  endif()

  check_linker_flag(CXX "LINKER:-z,relro,-z,now" LENSLOG_HAS_RELRO_NOW)
  if(LENSLOG_HAS_RELRO_NOW)
    add_link_options("$<${lenslog_optimised}:LINKER:-z,relro,-z,now>")
  endif()
endif()
