#pragma once
// The parts the two merge reviews (leveled lists, objects) build alike: the
// list of the plugins that take part, and the Save/Close buttons.
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

class QDialog;
class QListWidget;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace qm::ui {

// A pane of `parent` with its caption and the list "SourcePlugins": one
// row per plugin that holds something to merge, ticked to take part.
struct SourcePluginsPane {
    QWidget* pane = nullptr;
    QListWidget* list = nullptr;
};
SourcePluginsPane AddSourcePluginsPane(QSplitter* parent);
// A ticked row for each plugin that `holds` marks: its place in the load
// order and its name, its load-order index as its data.
void FillSourcePlugins(QListWidget& list, const std::vector<bool>& holds, const std::function<QString(uint32_t)>& name);

// The review dialogs' buttons at the foot of `layout`: `saveText` runs `save`
// (reported, the dialog kept open when it is cancelled or fails); Close rejects.
struct ReviewButtons {
    QPushButton* save = nullptr;
    QPushButton* close = nullptr;
};
ReviewButtons AddReviewButtons(QDialog& dialog, QVBoxLayout& layout, const QString& saveText, std::function<void()> save);

}  // namespace qm::ui
