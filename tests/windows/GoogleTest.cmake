# GoogleTest for the cross-built Windows tests: Debian ships no mingw build of it,
# but its sources compile with the cross compiler like ours.
set(VESMIRE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS "${VESMIRE_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${VESMIRE_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()

# Cache entries: GoogleTest's old policy settings let option() override plain variables.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${VESMIRE_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# GoogleTest names its targets GTest::gtest and GTest::gtest_main itself, as the package does.
