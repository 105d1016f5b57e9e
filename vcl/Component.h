#pragma once
// The root classes of the component library: objects, owned components and event types.
// User-interface thread only, unless a declaration says otherwise.
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An object with assignable state (fonts, pictures).
class TPersistent : public TObject {};

// A component belongs to its owner, which deletes it when it is deleted itself (the most
// recently added first). Deleting a component earlier takes it out of its owner's list.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;  // deletes the owned components that are left

  // Runs just before the component is deleted by its owner or by Free, while the whole
  // object still exists (forms raise OnDestroy here).
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete.
  void Free() {
    BeforeDestruction();
    delete this;
  }

  TComponent* Owner() const { return m_owner; }
  int ComponentCount() const { return int(m_components.size()); }
  TComponent* Components(int index) const { return m_components.at(std::size_t(index)); }

  const std::string& Name() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  // Free for the program's use; the library never reads it.
  int Tag() const { return m_tag; }
  void SetTag(int tag) { m_tag = tag; }

 protected:
  // Deletes the owned components now, the most recently added first (each through
  // BeforeDestruction). Classes whose components need them call it from their destructor.
  void DestroyComponents();

 private:
  TComponent* m_owner = nullptr;
  std::vector<TComponent*> m_components;
  std::string m_name;
  int m_tag = 0;
};

// Event handler types. Handlers are called by the application's one dispatch point, which
// reports an exception that escapes them with the standard error box and goes on.
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and mouse buttons held during a mouse event: a set of these bits.
enum : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using TShiftState = unsigned;

// X, Y: the pointer in the client coordinates of the control that receives the event.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Binds a member function as an event handler: lb9->OnClick = Closure(this, &TForm1::lb9Click).
template <class C, class R, class... A>
std::function<R(A...)> Closure(C* object, R (C::*method)(A...)) {
  return [object, method](A... args) -> R { return (object->*method)(args...); };
}

}  // namespace vcl
