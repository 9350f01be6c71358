# Instruments the whole build, the framework included, so the sanitizers see every
# access. Used by the asan and tsan build trees (scripts/test-sanitizers.sh).
option(VESMIRE_FUZZ "Add libFuzzer coverage instrumentation and build the fuzz targets (clang)" OFF)

if(VESMIRE_SANITIZE)
    add_compile_options(-fsanitize=${VESMIRE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VESMIRE_SANITIZE})

    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VESMIRE_SANITIZE MATCHES "address")
        # The plug-in is a shared library linked with --no-undefined; it and every
        # program that loads it share one copy of the sanitizer runtime.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
            OUTPUT_VARIABLE VESMIRE_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(VESMIRE_SANITIZER_RUNTIME_DIR "${VESMIRE_SANITIZER_RUNTIME}" DIRECTORY)
        add_link_options(-shared-libsan "-Wl,-rpath,${VESMIRE_SANITIZER_RUNTIME_DIR}")
    endif()
endif()

if(VESMIRE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
