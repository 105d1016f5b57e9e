/*
 * Keeps the ownership tree: a component joins its owner's list when constructed and leaves it when
 * destroyed, and an owner destroys what it still owns, newest first.
 */
#include "vcl/Component.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner) {
  if (m_owner) m_owner->m_components.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (m_owner) {
    auto& list = m_owner->m_components;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::DestroyComponents() {
  while (!m_components.empty()) {
    TComponent* c = m_components.back();
    c->BeforeDestruction();
    // BeforeDestruction may have deleted components itself; delete c only if still ours.
    auto it = std::find(m_components.begin(), m_components.end(), c);
    if (it == m_components.end()) continue;
    m_components.erase(it);
    // Already off the list, so c's destructor must not search it again.
    c->m_owner = nullptr;
    delete c;
  }
}

}  // namespace vcl
