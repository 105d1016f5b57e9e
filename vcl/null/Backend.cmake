# The null native backend (included by vcl/CMakeLists.txt): no window system, no library
# beyond the standard one. The skeleton a new desktop backend starts from.
target_sources(vcl_gui PRIVATE
  null/NullApplication.cpp
  null/NullText.cpp
  null/NullTimer.cpp
  null/NullTrayIcon.cpp
  null/NullWindow.cpp)
target_sources(vcl_gui_testing PRIVATE testing/null/NullTrayDriver.cpp)
