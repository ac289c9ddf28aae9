// The record list's filter on a large plugin, on the offscreen platform: each
// keystroke typed into the filter box until the list is painted again, for a
// word typed letter by letter, erased again, a text that matches nothing and
// a filter typed over a selection, plus Undo Delete of thousands of rows.
//
//   quillmarsh_filter_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QTest>

#include "bench/best_of.h"
#include "bench/plugin_generator.h"
#include "document/record_filter.h"
#include "ui/filter_box.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

struct Keystrokes {
    double worst = 0;
    double total = 0;
    int count = 0;
    std::vector<double> all;
    void Add(double seconds) {
        worst = std::max(worst, seconds);
        total += seconds;
        ++count;
        all.push_back(seconds);
    }
    double Median() {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[all.size() / 2];
    }
};

// One key into the filter box, then the paint it causes.
double TypeKey(qm::ui::TForm1& form, Qt::Key key, char text) {
    const auto start = std::chrono::steady_clock::now();
    if (text)
        QTest::keyClick(form.edFilter, text);
    else
        QTest::keyClick(form.edFilter, key);
    form.list->viewport()->repaint();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    fs::path folder = fs::temp_directory_path() / ("quillmarsh-filter-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path plugin = qm::bench::BenchPlugin(argc, argv, folder / "large.esp");

    qm::ui::ScriptedDialogs dialogs;
    qm::ui::TForm1 form(folder);
    form.show();
    QApplication::processEvents();
    dialogs.QueueFile(qm::ui::FromPath(plugin));
    form.LoadMod1->trigger();
    const int rows = form.Records()->rowCount();
    form.edFilter->setFocus();

    // Words that match many rows, few rows and none, each typed and erased.
    Keystrokes typing, erasing;
    const char* words[] = {"npc", "script", "cell_12", "zzzq"};
    for (int round = 0; round < 3; ++round) {
        for (const char* word : words) {
            for (const char* c = word; *c; ++c)
                typing.Add(TypeKey(form, Qt::Key_unknown, *c));
            for (const char* c = word; *c; ++c)
                erasing.Add(TypeKey(form, Qt::Key_Backspace, 0));
        }
    }

    // Typing with a selection the filter keeps: every 10th row selected.
    Keystrokes selected;
    {
        QItemSelection selection;
        for (int r = 0; r < rows; r += 10)
            selection.select(form.Records()->index(r, 0), form.Records()->index(r, 2));
        form.list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        for (int round = 0; round < 3; ++round) {
            selected.Add(TypeKey(form, Qt::Key_unknown, 'n'));
            selected.Add(TypeKey(form, Qt::Key_Backspace, 0));
        }
        form.list->clearSelection();
    }

    // The core's share: matching every row, without the list.
    size_t matched = 0;
    const double matchAll = BestSeconds(5, [&] {
        matched = qm::MatchingRows(form.Doc().Rows(), qm::RecordMatcher("n", qm::kDefaultEncoding)).size();
    });
    const double resetOnly = BestSeconds(5, [&] {
        form.list->ChangeRows([] {}, /*keepSelection=*/false);
        form.list->viewport()->repaint();
        QApplication::processEvents();
    });

    // Mark every 50th row, delete them, then take the Delete back.
    int restored = 0;
    const double undo = BestSeconds(
        3,
        [&] {
            for (int r = 1; r < rows; r += 50)
                form.Records()->SetChecked(r, true);
            form.Delete1->trigger();
        },
        [&] {
            form.UndoDelete1->trigger();
            form.list->viewport()->repaint();
            QApplication::processEvents();
            restored = form.Records()->rowCount();
        });

    std::printf("records                                %d\n", rows);
    std::printf("filter keystroke, typing    median %6.1f ms  average %6.1f ms  worst %6.1f ms  (target <= 100 ms)  %s\n",
                typing.Median() * 1e3, typing.total / typing.count * 1e3, typing.worst * 1e3,
                typing.worst <= 0.1 ? "ok" : "OVER");
    std::printf("filter keystroke, erasing   median %6.1f ms  average %6.1f ms  worst %6.1f ms  (target <= 100 ms)  %s\n",
                erasing.Median() * 1e3, erasing.total / erasing.count * 1e3, erasing.worst * 1e3,
                erasing.worst <= 0.1 ? "ok" : "OVER");
    std::printf("  of which matching every row (\"n\", %zu match)  %6.1f ms; list reset + paint %6.1f ms\n", matched,
                matchAll * 1e3, resetOnly * 1e3);
    std::printf("filter keystroke, %d selected rows  median %6.1f ms  worst %6.1f ms  (target <= 100 ms)  %s\n",
                (rows + 9) / 10, selected.Median() * 1e3, selected.worst * 1e3, selected.worst <= 0.1 ? "ok" : "OVER");
    std::printf("undo delete of %d rows          %8.1f ms (%d rows again)\n", rows / 50, undo * 1e3, restored);
    if (!dialogs.messages.empty())
        std::printf("unexpected message: %s\n", qPrintable(dialogs.messages.front().text));

    form.Close1->trigger();
    form.close();
    fs::remove_all(folder);
    return 0;
}
