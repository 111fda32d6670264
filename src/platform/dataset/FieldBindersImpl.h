#pragma once

// What the binders of several kinds of widget share (FieldBinders.cpp, EditBoxBinders.cpp,
// ChoiceBinders.cpp). Not for use outside this folder.

#include <Qt>

class QWidget;

namespace ds::detail {

// A read-only check box, radio button or list keeps its look but takes no clicks or keys.
void setTakesInput(QWidget *w, bool on, Qt::FocusPolicy policy);

}  // namespace ds::detail
