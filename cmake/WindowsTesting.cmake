# GoogleTest for the Windows builds, compiled from Debian's googletest source package (no
# prebuilt Windows libraries exist), under the names find_package(GTest) gives on Linux.
set(DRAVENKEL_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH
    "GoogleTest's source folder")
if(NOT EXISTS ${DRAVENKEL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source is missing at ${DRAVENKEL_GOOGLETEST_SOURCE} "
                      "(Debian package googletest).")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DRAVENKEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main)  # GoogleTest 1.12 names them itself; older ones do not
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
