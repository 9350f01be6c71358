# Windows x64 product settings (cross-built with mingw-w64).
