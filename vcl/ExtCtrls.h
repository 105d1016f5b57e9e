#pragma once
// TPaintBox, TImage and TTimer. User-interface thread only.
#include <memory>

#include "vcl/Controls.h"

namespace vcl {

// An area the program paints itself in OnPaint, through Canvas.
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

 protected:
  void Paint(TCanvas& canvas) override;
};

// Shows its Picture unscaled at its top-left corner.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() { return m_picture.get(); }
  // AutoSize: the image takes its picture's size whenever the picture changes.
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool autoSize);

 protected:
  void Paint(TCanvas& canvas) override;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> m_picture;
  bool m_autoSize = false;
};

// Calls OnTimer every Interval milliseconds while Enabled. Ticks come only from the event
// loop (also from a modal dialog's loop), never from another thread. Switching it on, or
// changing Interval while on, starts a full new interval. Interval 0 means no ticks.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return m_interval; }
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;

 private:
  friend struct TimerAccess;
  class Native;
  void Update();
  void Tick();
  bool m_enabled = true;
  unsigned m_interval = 1000;
  std::unique_ptr<Native> m_native;
};

}  // namespace vcl
