# Cross build of the 64-bit Windows program with Debian's mingw-w64 (posix thread model).
# Test programs run under wine64 (see tests/win32/wine-run.sh).
set(DRAVENKEL_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine-run.sh)
