// The main window's help for reviewing marks: rows shown only while marked,
// the "Tag" and "Reason" columns, the hint when Delete finds nothing marked,
// and the subrecord listing that follows the current record.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "ui/filter_box.h"
#include "ui/messages.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::buildReview() {
    // The toggle stands right of the filter, in the filter's row.
    auto* column = static_cast<QBoxLayout*>(list->parentWidget()->layout());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    column->removeWidget(edFilter);
    row->addWidget(edFilter, 1);
    cbMarkedOnly = new QCheckBox("Show marked only", list->parentWidget());
    cbMarkedOnly->setObjectName("cbMarkedOnly");
    cbMarkedOnly->setToolTip("List only the marked records, within the filter");
    row->addWidget(cbMarkedOnly);
    column->insertLayout(0, row);
    connect(cbMarkedOnly, &QCheckBox::toggled, this, [this] { RunReported([this] { cbMarkedOnlyClick(); }, this); });

    TagColumn1 = addCommand(Preferences1, "Show tag column", &TForm1::TagColumn1Click);
    TagColumn1->setObjectName("TagColumn1");
    TagColumn1->setCheckable(true);
    TagColumn1->setChecked(true);

    // The listing waits until the change that moved the current row is over:
    // a rescan, sort or filter moves it while both lists are being reset.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (listingPending_)
            return;
        listingPending_ = true;
        QTimer::singleShot(0, this, [this] {
            listingPending_ = false;
            RunReported([this] { listCurrentChanged(); }, this);
        });
    });
}

void TForm1::cbMarkedOnlyClick() {
    const bool on = cbMarkedOnly->isChecked();
    list->ChangeRows([&] { records_->SetMarkedOnly(on); }, /*keepSelection=*/true);
    if (const int current = list->ItemFocused(); current >= 0)
        list->scrollTo(records_->index(current, 0));
}

void TForm1::TagColumn1Click() {
    list->setColumnHidden(RecordListModel::TagColumn, !TagColumn1->isChecked());
}

void TForm1::listCurrentChanged() {
    const int row = list->ItemFocused();
    // Moving through the list never asks anything: without a stream the
    // listing waits for Enter or a double click, which say why.
    if (row < 0 || !doc_.HasStream())
        return;
    // A filter or sort that kept the row keeps its listing and the subrecord chosen in it.
    const RecordRow& record = records_->Row(row);
    if (record.sequence == doc_.ListedSequence() && !doc_.SubrecordRows().empty())
        return;
    {
        ModelChange change(*subrecords_);
        doc_.ListSubrecords(static_cast<size_t>(records_->DocumentRow(row)));
    }
    reportListing();
}

void TForm1::showFileOrder() { list->SetSortState(kFieldSequence + 1, true); }

}  // namespace qm::ui
