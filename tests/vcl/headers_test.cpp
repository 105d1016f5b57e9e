// Every public header of the component library stands alone and names no platform.
#include "vcl/Buttons.h"
#include "vcl/Component.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/testing/FormDriver.h"

#if defined(QT_CORE_LIB) || defined(QOBJECT_H) || defined(X_PROTOCOL)
#error "a public header pulled in the platform"
#endif

int main() {
  return 0;
}
