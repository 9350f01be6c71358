# Cross toolchain for 64-bit Windows with Debian's mingw-w64 (GCC).
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# Static libpng/libjpeg come from scripts/build-mingw-deps.sh.

set(CMAKE_SYSTEM_NAME Windows)
# JUCE detects the arch by compiling a probe, so this only matters to other
# projects' CMake (libpng/libjpeg-turbo match on x86_64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VESMIRE_MINGW_TRIPLE x86_64-w64-mingw32)
set(VESMIRE_MINGW_SYSROOT /usr/${VESMIRE_MINGW_TRIPLE})

# The posix thread model: GCC 12's win32 model has no std::thread/std::mutex.
set(CMAKE_C_COMPILER   ${VESMIRE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESMIRE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VESMIRE_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${VESMIRE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${VESMIRE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Where build-mingw-deps.sh installs; it honours VESMIRE_BUILD_DIR too.
if(DEFINED ENV{VESMIRE_BUILD_DIR} AND NOT "$ENV{VESMIRE_BUILD_DIR}" STREQUAL "")
    set(_vesmire_build_dir "$ENV{VESMIRE_BUILD_DIR}")
else()
    set(_vesmire_build_dir build)
endif()
get_filename_component(_vesmire_deps_default "${_vesmire_build_dir}/mingw-deps/prefix"
    ABSOLUTE BASE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
set(VESMIRE_MINGW_DEPS "${_vesmire_deps_default}" CACHE PATH
    "Prefix holding the static Windows builds of libpng and libjpeg")
unset(_vesmire_build_dir)
unset(_vesmire_deps_default)
# try_compile() re-reads this file; keep an overridden prefix there too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESMIRE_MINGW_DEPS)

# Libraries and headers only from the target sysroot and our prefix, never the host's.
set(CMAKE_FIND_ROOT_PATH ${VESMIRE_MINGW_SYSROOT} ${VESMIRE_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's package config is host-side and arch-independent (module sources + host juceaide).
if(NOT DEFINED JUCE_DIR AND EXISTS /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake)
    set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "JUCE package config")
endif()

# The sysroot has libz.dll.a next to libz.a; FindZLIB must take the static one.
set(ZLIB_USE_STATIC_LIBS ON)

# Static libgcc, libstdc++ and winpthread (-static prefers lib*.a over import libs),
# so a built DLL imports only Windows' own DLLs.
set(_vesmire_static_runtime "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vesmire_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vesmire_static_runtime}")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_vesmire_static_runtime}")
unset(_vesmire_static_runtime)
