# Debian's JUCE decodes pictures and compresses data with the system's libpng,
# libjpeg and zlib instead of bundled copies, so whatever links JUCE's graphics
# or core modules links these.
add_library(VesmireSystemLibraries INTERFACE)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

target_link_libraries(VesmireSystemLibraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
