// The main window's file commands: saves, insert, merge, header edit, and
// the settings at start and end.
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::FormCreate() {}
void TForm1::FormClose() {}
void TForm1::SaveMod1Click() {}
void TForm1::Saveas1Click() {}
void TForm1::Loadinto1Click() {}
void TForm1::Merge1Click() {}
void TForm1::EditHeader1Click() {}

}  // namespace qm::ui
