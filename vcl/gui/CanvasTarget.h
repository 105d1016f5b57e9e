#pragma once
// Where a canvas draws: a bitmap, or a control's area of its form's backing image.
// Library use only.
#include "vcl/Graphics.h"
#include "vcl/gui/Native.h"

namespace vcl::detail {

class CanvasTarget {
 public:
  virtual ~CanvasTarget() = default;
  // The image drawn on now and the image position of canvas (0, 0); false when there is none.
  virtual bool Surface(native::Surface& surface, int& originX, int& originY) = 0;
  // Told after drawing changed `rect` (image coordinates).
  virtual void Changed(const TRect& rect) { (void)rect; }
};

}  // namespace vcl::detail
