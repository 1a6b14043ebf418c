# Cross-builds the Windows program on Linux with mingw-w64 (the POSIX thread
# variant, which the static Qt is built with) and runs what it builds under
# Wine. Pass the Windows Qt with -DCMAKE_PREFIX_PATH=<its prefix>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers from the target's prefixes only; programs (Qt's moc,
# uic and rcc are Linux programs) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH} /usr/x86_64-w64-mingw32)

# ctest runs the Windows tests through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)

# One self-contained .exe each: the C and C++ runtimes and the thread library
# linked in, as the static Qt is, so there is no DLL to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
