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
# -DZT_FUZZ=ON (clang only) implies it and also instruments the plug-in's code
# (with the framework it compiles in) for libFuzzer, so one build runs both the
# unit tests and the fuzz targets; only the fuzz targets link the fuzzing engine.
option(ZT_SANITIZE "Build with ASan and UBSan" OFF)
option(ZT_FUZZ "Build the libFuzzer targets (clang only; implies ZT_SANITIZE)" OFF)
if(ZT_FUZZ)
    set(ZT_SANITIZE ON) # what checks for a sanitizer build sees this one too
endif()
if(ZT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
function(zt_instrument_for_fuzzing)
    if(ZT_FUZZ)
        foreach(target IN LISTS ARGN)
            target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
        endforeach()
    endif()
endfunction()

# -DZT_TSAN=ON builds everything with ThreadSanitizer (not with the above).
option(ZT_TSAN "Build with ThreadSanitizer" OFF)
if(ZT_TSAN)
    if(ZT_SANITIZE)
        message(FATAL_ERROR "ZT_TSAN cannot be combined with ZT_SANITIZE or ZT_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
