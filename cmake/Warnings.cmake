# Warnings for the project's own targets. No fast-math anywhere: the signal
# code's non-finite guards (std::isfinite) must survive optimisation. No
# contraction into fused multiply-adds either, should a build target a
# processor that has them: the stereo path's SSE2 lanes must round exactly as
# the scalar code they stand in for.
add_library(zt_warnings INTERFACE)
target_compile_options(zt_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wno-unused-parameter>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-fast-math>
    $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off>)

# Sanitizer builds: -DZT_SANITIZE=ON adds AddressSanitizer and
# UndefinedBehaviorSanitizer to every target configured after this point.
option(ZT_SANITIZE "Build with ASan and UBSan" OFF)
if(ZT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing builds instrument everything for libFuzzer; only the fuzz target links it.
if(ZT_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
