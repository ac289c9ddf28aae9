// The Fields view beside Raw Data: it follows the listed record, and a field
// chosen there chooses its subrecord in Raw Data and marks its bytes in the
// data pane.
#include <QSplitter>

#include "records/record_header.h"
#include "ui/data_pane.h"
#include "ui/fields_view.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::buildFields() {
    // Raw Data and the Fields view side by side, left of the data pane.
    FieldsSplitter = new QSplitter(Qt::Horizontal);
    FieldsSplitter->setObjectName("FieldsSplitter");
    FieldsSplitter->setChildrenCollapsible(false);
    FieldsSplitter->setHandleWidth(3);
    Splitter2->replaceWidget(Splitter2->indexOf(list2), FieldsSplitter);
    FieldsSplitter->addWidget(list2);
    list2->show();
    FieldsView1 = new FieldsView(FieldsSplitter);
    FieldsView1->setObjectName("FieldsView1");
    FieldsSplitter->addWidget(FieldsView1);
    FieldsSplitter->setStretchFactor(0, 1);
    FieldsSplitter->setStretchFactor(1, 1);
    // Two lists take more room than the data pane's bytes.
    Splitter2->setStretchFactor(Splitter2->indexOf(FieldsSplitter), 2);
    Splitter2->setStretchFactor(Splitter2->indexOf(DataPane1), 1);
    connect(subrecords_, &QAbstractItemModel::modelReset, this, [this] { ShowFields(); });
    connect(FieldsView1, &FieldsView::FieldChosen, this, [this](int subrecord, int offset, int length) {
        FieldChosen(subrecord, offset, length);
    });
}

void TForm1::ShowFields() {
    const std::vector<SubrecordRow>& rows = doc_.SubrecordRows();
    if (rows.empty() || doc_.ListedSequence() < 0) {
        FieldsView1->Clear();
        return;
    }
    // The listed record's data again, from its subrecords as read.
    std::string data;
    for (const SubrecordRow& row : rows)
        AppendSubrecord(data, row.tag, row.data);
    FieldsView1->ShowRecord(doc_.ListedTag(), doc_.ListedFlags(), data, records_->Encoding());
}

void TForm1::FieldChosen(int subrecord, int offset, int length) {
    // The record header's flags lie in no subrecord: the data pane marks nothing then.
    if (subrecord < 0 || subrecord >= subrecords_->rowCount()) {
        DataPane1->MarkBytes(0, 0);
        return;
    }
    // The subrecord's row first: choosing it shows it in the data pane, unmarked.
    if (list2->ItemFocused() != subrecord)
        list2->selectionModel()->setCurrentIndex(subrecords_->index(subrecord, 0), QItemSelectionModel::ClearAndSelect |
                                                                                    QItemSelectionModel::Rows);
    list2->scrollTo(subrecords_->index(subrecord, 0));
    const auto size = static_cast<int>(doc_.SubrecordRows()[static_cast<size_t>(subrecord)].data.size());
    DataPane1->MarkBytes(offset, length < 0 ? size : length);
}

}  // namespace qm::ui
