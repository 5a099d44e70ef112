# Cross build of the Windows program with the MinGW-w64 compilers of a Linux
# distribution (Debian's g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The program starts its threads with the system's own functions, not
# std::thread (src/core/workers_win32.cpp), so either thread model of the
# toolchain builds it; the unsuffixed names are the distribution's default.
set(carrelune_mingw_prefix x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${carrelune_mingw_prefix}-g++)
find_program(CMAKE_C_COMPILER NAMES ${carrelune_mingw_prefix}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${carrelune_mingw_prefix}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${carrelune_mingw_prefix}-g++ not found: install the MinGW-w64 cross compiler (Debian: g++-mingw-w64-x86-64)")
endif()

# The build looks for no library or package of the target system, so no
# find root is set.
