# Warnings for our own sources only; the framework's sources keep their own settings.
set(VESMIRE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wsign-compare
    -Wunused-parameter -Wuninitialized -Wunreachable-code -Wcast-align -Wswitch-enum
    -Wno-ignored-qualifiers -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VESMIRE_WARNING_FLAGS -Wno-maybe-uninitialized -Wredundant-decls)
endif()

if(VESMIRE_WERROR)
    list(APPEND VESMIRE_WARNING_FLAGS -Werror)
endif()

function(vesmire_enable_warnings)
    set_property(SOURCE ${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY COMPILE_OPTIONS ${VESMIRE_WARNING_FLAGS})
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${VESMIRE_WARNING_FLAGS})
endfunction()

# The same warnings for every source of a target of ours (tests, tools, benchmarks);
# sources of others that such a target compiles turn them off with -w.
function(vesmire_target_warnings target)
    target_compile_options(${target} PRIVATE ${VESMIRE_WARNING_FLAGS})
endfunction()
