# The Win32 native backend (included by vcl/CMakeLists.txt): user32, gdi32, shell32.
target_sources(vcl_gui PRIVATE
  win32/Win32Application.cpp
  win32/Win32Console.cpp
  win32/Win32Dialogs.cpp
  win32/Win32Services.cpp
  win32/Win32ShowWindow.cpp
  win32/Win32Text.cpp
  win32/Win32Timer.cpp
  win32/Win32TrayIcon.cpp
  win32/Win32Window.cpp)
target_link_libraries(vcl_gui PUBLIC user32 gdi32 shell32 comctl32 advapi32)
# No tray driver on Win32 yet: the Wine tests drive the icon end to end.
