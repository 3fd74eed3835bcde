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

# A part of a library compiled apart with an include root of its own (`root`) and linked into the library
# (`host`, whose own sources stand under `hostroot`): the library's sources lack that root, so an include of
# the part from below does not compile, while the library's users get it through its interface. The
# arguments after `hostroot` are what the part links privately.
function(zelora_library_part host name root hostroot)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp)
    target_include_directories(${host} INTERFACE ${root})
    if(srcs)
        add_library(${name} OBJECT ${srcs})
        target_include_directories(${name} PUBLIC ${root} PRIVATE ${hostroot})
        target_link_libraries(${name} PRIVATE ${ARGN})
        zelora_warnings(${name})
        target_sources(${host} PRIVATE $<TARGET_OBJECTS:${name}>)
    endif()
endfunction()
