#pragma once
// The press rule of a toggle label button: a click flips the button's state (the Tag of one
// of its labels) between 0 and 1 and moves its face label by (+2, +2) when the state becomes
// 1, by (-2, -2) when it becomes 0. So a pressed face always stands (+2, +2) from rest.

namespace ui {

struct TogglePress {
  int State;  // the new state, 0 or 1
  int Shift;  // what the face label's Left and Top move by
};

// Any state other than 0 counts as pressed.
constexpr TogglePress Press(int state) {
  return state == 0 ? TogglePress{1, +2} : TogglePress{0, -2};
}

// Applies the rule to a button whose state lives in stateLabel's Tag and whose face is `face`
// (Left first, then Top). Returns the new state. Label: anything with Tag/SetTag and
// Left/SetLeft/Top/SetTop.
template <class Label>
int PressToggle(Label& stateLabel, Label& face) {
  const TogglePress press = Press(stateLabel.Tag());
  stateLabel.SetTag(press.State);
  face.SetLeft(face.Left() + press.Shift);
  face.SetTop(face.Top() + press.Shift);
  return press.State;
}

}  // namespace ui
