#pragma once
// The subrecord list's model: "Value", "Data", "Offset", "Length" over the
// document's subrecord rows.
#include <vector>

#include "document/document.h"
#include "document/record_reader.h"
#include "document/text_encoding.h"
#include "ui/ext_list_model.h"

namespace qm::ui {

class SubrecordListModel : public ExtListModel {
    Q_OBJECT
public:
    // `document`, when given, says which of its listed subrecords a rewrite
    // leaves out (see Document::ListedSubrecordLeftOut): those are drawn faint
    // and struck through. Its subrecord rows are `rows`.
    explicit SubrecordListModel(const std::vector<SubrecordRow>& rows, QObject* parent = nullptr,
                                const Document* document = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // How the "Data" column reads the bytes as text. Call inside a change
    // (ChangeRows), so that the views redraw every row.
    void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }
    TextEncoding Encoding() const { return encoding_; }

private:
    const std::vector<SubrecordRow>& rows_;
    const Document* document_ = nullptr;
    TextEncoding encoding_ = kDefaultEncoding;
};

}  // namespace qm::ui
