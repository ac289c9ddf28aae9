// The record list's filter on a large plugin, on the offscreen platform: each
// keystroke typed into the filter box until the list is painted again, for a
// word typed letter by letter, erased again, a text that matches nothing;
// then with 30,000 and a tenth of the rows selected, scattered: a type and an
// ID typed, the filter cleared, Show marked only and a sort, each checked to
// keep the selection; plus Undo Delete of thousands of rows.
//
//   quillmarsh_filter_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/plugin_generator.h"
#include "document/record_filter.h"
#include "document/row_marks.h"
#include "ui/filter_box.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// The filter text after the last key, to name the worst keystroke by.
QString lastFilter;

struct Keystrokes {
    double worst = 0;
    QString worstFilter;  // the filter text the worst keystroke left
    double total = 0;
    int count = 0;
    std::vector<double> all;
    void Add(double seconds) {
        if (seconds > worst)
            worstFilter = lastFilter;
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
    lastFilter = form.edFilter->text();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures typing into the editor's filter over a large plugin.", "quillmarsh_filter_bench"};
    usage.add_option("PLUGIN", given, "the plugin to measure; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    fs::path folder = fs::temp_directory_path() / ("quillmarsh-filter-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path plugin = qm::bench::BenchPlugin(given, folder / "large.esp");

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

    // Typing with a selection the filter keeps, scattered over the whole list:
    // a type word, an ID, the filter cleared at once, Show marked only and a
    // sort. After all of it the same rows must be selected again.
    struct SelectedRun {
        int selected = 0;
        Keystrokes typeWord, idWord, clearing, markedOnly;
        double sort = 0;
        int keptAfterFilters = 0, keptAfterSort = 0;
    };
    std::vector<SelectedRun> selectedRuns;
    for (const int wanted : {30000, (rows + 9) / 10}) {
        SelectedRun run;
        const int step = std::max(1, rows / wanted);
        {
            // Dropped once given: each of its ranges holds two persistent
            // indexes, which the model then carries through every reset (at
            // 115,711 rows about 40 ms a keystroke), where a selection made
            // with the mouse and keys leaves none.
            QItemSelection selection;
            for (int r = 0; r < rows && run.selected < wanted; r += step, ++run.selected)
                selection.select(form.Records()->index(r, 0), form.Records()->index(r, 2));
            form.list->selectionModel()->setCurrentIndex(form.Records()->index(step * 7, 0),
                                                         QItemSelectionModel::NoUpdate);
            form.list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        }
        form.Records()->ChangeMarks([&] {
            for (int r = 1; r < rows; r += 50)
                form.Records()->SetChecked(r, true);
        });
        // The marks' own count in the status bar comes before the first key,
        // as it does for a person, who marks and then types.
        form.list->viewport()->repaint();
        QApplication::processEvents();
        for (int round = 0; round < 3; ++round) {
            for (const char* c = "npc"; *c; ++c)
                run.typeWord.Add(TypeKey(form, Qt::Key_unknown, *c));
            for (int i = 0; i < 3; ++i)
                run.typeWord.Add(TypeKey(form, Qt::Key_Backspace, 0));
            for (const char* c = "bench_12"; *c; ++c)
                run.idWord.Add(TypeKey(form, Qt::Key_unknown, *c));
            run.clearing.Add(TypeKey(form, Qt::Key_Escape, 0));
            for (const char* c = "np"; *c; ++c)
                TypeKey(form, Qt::Key_unknown, *c);
            run.clearing.Add(TypeKey(form, Qt::Key_Escape, 0));
            for (int i = 0; i < 2; ++i) {
                const auto start = std::chrono::steady_clock::now();
                form.cbMarkedOnly->click();
                form.list->viewport()->repaint();
                QApplication::processEvents();
                run.markedOnly.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
        run.keptAfterFilters = form.list->SelCount();
        const auto start = std::chrono::steady_clock::now();
        form.list->SortColumn(qm::ui::RecordListModel::IdColumn, true);
        form.list->viewport()->repaint();
        QApplication::processEvents();
        run.sort = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.keptAfterSort = form.list->SelCount();
        form.Sortinfileorder1->trigger();
        form.Records()->ChangeMarks([&] { qm::UnmarkAll(form.Doc().Rows()); });
        form.list->selectionModel()->select(QItemSelection(), QItemSelectionModel::Clear);
        selectedRuns.push_back(std::move(run));
    }

    // The core's share: matching every row, without the list, by reading
    // the rows and by their letter sets, as the list does, and the letter
    // sets' build after each change of the rows.
    size_t matched = 0;
    const qm::LabelIndex labels(form.Doc().LastScan().labels);
    const qm::RecordMatcher firstLetter("n", qm::kDefaultEncoding);
    const double matchAll = BestSeconds(5, [&] {
        matched = qm::MatchingRows(form.Doc().Rows(), firstLetter, &labels).size();
    });
    qm::RowLetterSets letters;
    const double buildLetters = BestSeconds(5, [&] { letters.Build(form.Doc().Rows(), qm::kDefaultEncoding, &labels); });
    size_t matchedByLetters = 0;
    const double matchByLetters = BestSeconds(5, [&] {
        matchedByLetters = qm::MatchingRows(form.Doc().Rows(), firstLetter, &labels, &letters).size();
    });
    // The list reset of a filter change and its paint, without a search:
    // the filter, empty, set again.
    const double resetOnly = BestSeconds(5, [&] {
        form.list->ChangeRows([&] { form.Records()->SetFilter(form.Records()->Filter()); }, /*keepSelection=*/true);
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
    std::printf("filter keystroke, typing    median %6.1f ms  average %6.1f ms  worst %6.1f ms (to \"%s\")  (target <= 50 ms)  %s\n",
                typing.Median() * 1e3, typing.total / typing.count * 1e3, typing.worst * 1e3, qPrintable(typing.worstFilter),
                typing.worst <= 0.05 ? "ok" : "OVER");
    std::printf("filter keystroke, erasing   median %6.1f ms  average %6.1f ms  worst %6.1f ms (to \"%s\")  (target <= 50 ms)  %s\n",
                erasing.Median() * 1e3, erasing.total / erasing.count * 1e3, erasing.worst * 1e3, qPrintable(erasing.worstFilter),
                erasing.worst <= 0.05 ? "ok" : "OVER");
    std::printf("  of which matching every row (\"n\", %zu match): reading the rows %6.1f ms, by their letter sets "
                "%6.1f ms (%zu match; the sets built in %6.1f ms after each change of the rows); list reset + paint "
                "%6.1f ms\n",
                matched, matchAll * 1e3, matchByLetters * 1e3, matchedByLetters, buildLetters * 1e3, resetOnly * 1e3);
    const auto report = [](const char* what, Keystrokes& keys) {
        std::printf("  %-34s median %6.1f ms  worst %6.1f ms (to \"%s\")  (target <= 50 ms)  %s\n", what,
                    keys.Median() * 1e3, keys.worst * 1e3, qPrintable(keys.worstFilter), keys.worst <= 0.05 ? "ok" : "OVER");
    };
    for (SelectedRun& run : selectedRuns) {
        std::printf("with %d rows selected:\n", run.selected);
        report("filter keystroke, type (\"npc\")", run.typeWord);
        report("filter keystroke, ID (\"bench_12\")", run.idWord);
        report("clearing the filter (Escape)", run.clearing);
        report("Show marked only on/off", run.markedOnly);
        std::printf("  sort by ID %6.1f ms; selected after the filters %d, after the sort %d  %s\n", run.sort * 1e3,
                    run.keptAfterFilters, run.keptAfterSort,
                    run.keptAfterFilters == run.selected && run.keptAfterSort == run.selected ? "kept" : "LOST");
    }
    std::printf("undo delete of %d rows          %8.1f ms (%d rows again)\n", rows / 50, undo * 1e3, restored);
    if (!dialogs.messages.empty())
        std::printf("unexpected message: %s\n", qPrintable(dialogs.messages.front().text));

    form.Close1->trigger();
    form.close();
    fs::remove_all(folder);
    return 0;
}
