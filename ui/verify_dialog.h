#pragma once
// "Verify ..": checking the load-order window's setup, off the GUI thread
// with its progress shown, then its findings in a table that a plugin, a
// severity and a kind of check filter. Double-clicking a finding opens its
// record in the main window with its field selected in the Fields view.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "document/text_encoding.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "verify/setup_verifier.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

namespace qm::ui {

class FindingListModel;

class VerifyDialog : public QDialog {
    Q_OBJECT
public:
    // Starts checking at once; `order` and `index` must outlive the dialog.
    VerifyDialog(const setup::LoadOrder& order, const setup::RecordIndex& index, TextEncoding encoding,
                 QWidget* parent = nullptr);
    ~VerifyDialog() override;

    bool IsRunning() const { return running_; }
    // The report once the check is done (empty while it runs or when it failed).
    const verify::VerifyReport& Report() const { return report_; }

    // Called with a finding's plugin file, its record's offset and its field when a row is double-clicked.
    std::function<void(const QString& plugin, int64_t offset, const std::string& field)> OnOpenRecord;

    QLabel* Summary = nullptr;          // counts, and the checks skipped
    QProgressBar* Progress = nullptr;
    QPushButton* CancelButton = nullptr;
    QComboBox* PluginChoice = nullptr;  // every plugin, or one
    QComboBox* SeverityChoice = nullptr;
    QComboBox* CheckChoice = nullptr;
    QTableView* FindingList = nullptr;
    FindingListModel* Findings = nullptr;

    // Opens the record of the shown row `row`, as a double-click does.
    void OpenFinding(int row);

signals:
    void Finished();

private:
    void start();
    void finish();
    void applyFilter();

    const setup::LoadOrder& order_;
    const setup::RecordIndex& index_;
    TextEncoding encoding_;
    bool running_ = false;
    QThread* worker_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<size_t> done_{0}, total_{0};
    verify::VerifyReport report_;
    std::exception_ptr error_;
    bool cancelled_ = false;
};

}  // namespace qm::ui
