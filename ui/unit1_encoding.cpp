// The main window's text encoding: Preferences > "Text encoding", how the
// lists and the data pane read plugin text, and the setting that keeps the
// choice from one run to the next.
#include <QActionGroup>
#include <QMenu>

#include "settings/text_encoding_setting.h"
#include "ui/data_pane.h"
#include "ui/load_order_window.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::ui {

void TForm1::buildEncodingMenu() {
    Textencoding1 = Preferences1->addMenu("Text encoding");
    Textencoding1->setObjectName("Textencoding1");
    auto* group = new QActionGroup(Textencoding1);
    group->setExclusive(true);
    const char* names[] = {"Western1", "Centraleuropean1", "Cyrillic1"};
    QAction** actions[] = {&Western1, &Centraleuropean1, &Cyrillic1};
    static_assert(std::size(names) == kAllEncodings.size());
    for (size_t i = 0; i < kAllEncodings.size(); ++i) {
        const TextEncoding encoding = kAllEncodings[i];
        QAction* action = Textencoding1->addAction(QString::fromUtf8(EncodingName(encoding)));
        action->setObjectName(names[i]);
        action->setCheckable(true);
        action->setChecked(encoding == Encoding());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, encoding] { SetEncoding(encoding); });
        *actions[i] = action;
    }
}

TextEncoding TForm1::Encoding() const { return records_->Encoding(); }

void TForm1::SetEncoding(TextEncoding encoding) {
    // The items stand in the order of kAllEncodings.
    const QList<QAction*> items = Textencoding1->actions();
    for (size_t i = 0; i < kAllEncodings.size(); ++i)
        items[static_cast<qsizetype>(i)]->setChecked(kAllEncodings[i] == encoding);
    // The filter matches in the encoding, so the shown rows can change; both
    // lists keep their selection and place.
    list->ChangeRows([&] { records_->SetEncoding(encoding); }, /*keepSelection=*/true);
    list2->ChangeRows([&] { subrecords_->SetEncoding(encoding); }, /*keepSelection=*/true);
    ShowSubrecordData();
    if (loadOrderWindow_)
        loadOrderWindow_->FollowEncoding(encoding);
}

void TForm1::loadEncodingSetting() {
    storedEncoding_ = StoredTextEncoding(cfg);
    SetEncoding(storedEncoding_);
}

bool TForm1::encodingSettingChanged() const { return Encoding() != storedEncoding_; }

void TForm1::storeEncodingSetting() { StoreTextEncoding(cfg, Encoding()); }

}  // namespace qm::ui
