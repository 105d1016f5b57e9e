# Cross build of the 32-bit Windows program with Debian's mingw-w64 (posix thread model).
# Built and linked only: these machines cannot execute 32-bit x86 code, so nothing runs it.
set(DRAVENKEL_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR x86)
