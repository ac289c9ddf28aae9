// The record list's events: drawing, sorting, marking and the subrecord listing.
#include "ui/record_list_model.h"
#include "ui/row_colors.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::listDrawItem(DrawItemArgs& args) {
    args.defaultDraw = true;
    if (!cbColor->isChecked())
        return;
    const RecordRow& row = records_->Row(args.row);
    QColor background = RowColor(row.tag());
    if (row.marked) {
        args.fontColor = Qt::white;
        // Grey: the record stays, without the parts its reason names.
        background = records_->IsPartial(args.row) ? QColor(0x70, 0x70, 0x70) : QColor(Qt::black);
    }
    args.brushColor = background;
}

int TForm1::listSortItems(const RecordRow& a, const RecordRow& b, int field) {
    // The list passes its column less one; the columns beyond "Name" are not
    // in the row comparison's order, and no column stands for file order.
    switch (field + 1) {
    case RecordListModel::TagColumn: return CompareRows(a, b, kFieldTag, doc_.Rows().size());
    case RecordListModel::ReasonColumn: {
        if (a.note == b.note)
            return 0;
        const int order = records_->NoteText(a.note).compare(records_->NoteText(b.note));
        return (order > 0) - (order < 0);
    }
    }
    return CompareRows(a, b, field, doc_.Rows().size());
}

void TForm1::listDblClick() {
    if (list->SelCount() != 1)
        return;
    // Without a working stream (after a failed open, scan or listing) there is nothing to read.
    if (!requireStream("Raw Data"))
        return;
    const int row = list->Selected();
    {
        ModelChange change(*subrecords_);
        // The list's row is the document's row only while no filter hides rows.
        doc_.ListSubrecords(static_cast<size_t>(records_->DocumentRow(row)));
    }
    reportListing();
}

void TForm1::listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::RightButton)
        return;
    const int row = list->GetItemAt(QPoint(x, y));
    if (row < 0 || !records_->CanMark(row))
        return;
    list->SetChecked(row, !list->IsChecked(row));
}

void TForm1::listKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Space && list->SelCount() > 0) {
        // The focused row is left to the list, which inverts its mark itself.
        const int focused = list->ItemFocused();
        for (int row : list->SelectedRows())
            if (row != focused && records_->CanMark(row))
                list->SetChecked(row, !list->IsChecked(row));
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        listDblClick();
}

}  // namespace qm::ui
