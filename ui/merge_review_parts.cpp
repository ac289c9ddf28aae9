/*
 * Builds the source-plugin list and the Save and Close buttons of a merge review. The functions
 * hand back plain pointers to widgets that Qt parents own, so the returned structs free nothing.
 * The dialog makes the pane first and fills its list later, once a merge has shown which plugins
 * matter.
 */
#include "ui/merge_review_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/messages.h"

namespace qm::ui {

SourcePluginsPane AddSourcePluginsPane(QSplitter* parent) {
    SourcePluginsPane made;
    made.pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(made.pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Plugins that take part (untick one to merge without it):", made.pane));
    made.list = new QListWidget(made.pane);
    made.list->setObjectName("SourcePlugins");
    layout->addWidget(made.list);
    return made;
}

void FillSourcePlugins(QListWidget& list, const std::vector<bool>& holds, const std::function<QString(uint32_t)>& name) {
    for (size_t p = 0; p < holds.size(); ++p) {
        if (!holds[p])
            continue;
        // The shown number counts from 1, the stored index from 0: holds {false, true, true} gives
        // rows "2" and "3" with data 1 and 2. A list row is therefore no plugin index; read the
        // item's data.
        auto* item = new QListWidgetItem(QString("%1  %2").arg(p + 1).arg(name(static_cast<uint32_t>(p))), &list);
        item->setData(Qt::UserRole, static_cast<int>(p));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

ReviewButtons AddReviewButtons(QDialog& dialog, QVBoxLayout& layout, const QString& saveText, std::function<void()> save) {
    auto* buttons = new QDialogButtonBox(&dialog);
    ReviewButtons made;
    made.save = buttons->addButton(saveText, QDialogButtonBox::AcceptRole);
    made.save->setObjectName("SaveButton");
    made.close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    made.close->setObjectName("CloseButton");
    layout.addWidget(buttons);
    // Save keeps the dialog open when it is cancelled or fails.
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    // With the dialog as context, the connection ends with it, so the captured reference cannot
    // outlive it.
    QObject::connect(made.save, &QPushButton::clicked, &dialog,
                     [&dialog, save = std::move(save)] { RunReported(save, &dialog); });
    QObject::connect(made.close, &QPushButton::clicked, &dialog, &QDialog::reject);
    return made;
}

}  // namespace qm::ui
