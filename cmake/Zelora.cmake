# Helpers shared by every deliverable's CMakeLists.

# Warnings are errors in our own code, except in Release: -O3 brings warnings of its own (GCC's flow-based ones)
# that Dev and the sanitizer builds, which gate every change, do not see; a benchmark build must not fail on them.
function(zelora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion
                           $<$<NOT:$<CONFIG:Release>>:-Werror>)
endfunction()

# Sources whose names end in _avx2.cpp are the only ones built with AVX2.
function(zelora_avx2_sources)
    foreach(src ${ARGN})
        if(src MATCHES "_avx2\\.cpp$")
            set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2")
        endif()
    endforeach()
endfunction()
