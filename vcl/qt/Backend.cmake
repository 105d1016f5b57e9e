# The Qt 6 native backend, X11 and Wayland (included by vcl/CMakeLists.txt).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(X11DEPS REQUIRED IMPORTED_TARGET x11 x11-xcb xcb xcb-composite xcb-shape
                  xcb-randr)
pkg_check_modules(CANBERRA IMPORTED_TARGET libcanberra)

target_sources(vcl_gui PRIVATE
  qt/QtApplication.cpp
  qt/QtDialogs.cpp
  qt/QtDisplayLoss.cpp
  qt/QtRealtimeKit.cpp
  qt/QtServices.cpp
  qt/QtSessionEnd.cpp
  qt/QtShowWindow.cpp
  qt/QtText.cpp
  qt/QtTimer.cpp
  qt/QtTrayIcon.cpp
  qt/QtWindow.cpp
  qt/WaylandDisplay.cpp
  qt/X11Capture.cpp
  qt/X11Display.cpp
  qt/XWayland.cpp)
set_target_properties(vcl_gui PROPERTIES AUTOMOC ON)
target_link_libraries(vcl_gui PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus PkgConfig::X11DEPS)
if(CANBERRA_FOUND)
  target_link_libraries(vcl_gui PRIVATE PkgConfig::CANBERRA)
  target_compile_definitions(vcl_gui PRIVATE DRAVENKEL_HAVE_CANBERRA=1)
endif()

target_sources(vcl_gui_testing PRIVATE testing/qt/QtTrayDriver.cpp)
target_link_libraries(vcl_gui_testing PRIVATE Qt6::Gui Qt6::Widgets)
