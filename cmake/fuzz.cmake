# The fuzz build: clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
#
# GCC has no libFuzzer and Debian's AFL++ GCC plugin refuses Debian's GCC ("incompatible
# versions"); Debian's clang 14 lacks `std::expected`. Debian's clang 16 compiles the code once
# it is told what it already supports: libstdc++ 12 only offers `<expected>` when
# `__cpp_concepts` says C++20's final concepts, which clang 16 implements (conditionally trivial
# special members included) but announces only from clang 19. The shim stays in this build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TARNWICK_FUZZ needs clang with libFuzzer (scripts/fuzz picks clang++-16)")
endif()
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>
                    $<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined>)
set(TARNWICK_SANITIZE ON CACHE BOOL "" FORCE)
