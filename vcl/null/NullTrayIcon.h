#pragma once
// What a null tray icon keeps of what it is told, for its test driver
// (vcl/testing/null/NullTrayDriver.cpp): TrayIcon::NativeObject points at it.
#include <string>

#include "vcl/gui/TrayNative.h"

namespace vcl::native::null {

struct TrayIconState {
  TrayIconEvents* events = nullptr;
  TIcon picture;
  std::string toolTip;
  bool visible = false;
};

}  // namespace vcl::native::null
