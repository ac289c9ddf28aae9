// Draws the "Verify" window as the readme shows it, on a setup given or on
// a small one built here: a game master and its archive, and two mods with
// an ID to nothing, an ID to a record of another type, a model nowhere, a
// texture found as .dds, and values out of range.
//
//   quillmarsh-verify-screenshot OUT.png [SETUP]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "bench/bench_arguments.h"
#include "setup/bsa_archive.h"
#include "ui/load_order_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"
#include "ui/verify_dialog.h"

namespace fs = std::filesystem;

namespace {

// Lowest byte first, whatever the machine's own order: 300 is 0x012C and gives 2C 01 00 00.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}
// The ending zero becomes part of the text, so the size written by Record counts it: "Day" takes
// four bytes.
std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

using Subs = std::vector<std::pair<std::string, std::string>>;
// Each subrecord is a tag, its size and its bytes; the record's header is the tag, the size of all
// that and eight zero bytes, 16 in all. The size leaves the header out. A GLOB "Day" has 12 bytes
// of NAME, 9 of FNAM and 12 of FLTV, so it states 33 and takes 49.
std::string Record(const std::string& tag, const Subs& subs) {
    std::string data;
    for (const auto& [t, d] : subs)
        data += t + Le32(static_cast<uint32_t>(d.size())) + d;
    return tag + Le32(static_cast<uint32_t>(data.size())) + std::string(8, '\0') + data;
}

// A file without masters gets 1 in HEDR's second field, which marks a master file; the others get
// 0. HEDR has to come to 300 bytes (4 + 4 + 32 + 256 + 4), which is why the two texts are padded
// with zeros to a fixed length. The record count leaves out the TES3 record itself.
void WritePlugin(const fs::path& path, const std::vector<std::string>& records, const std::vector<std::string>& masters, int minutes) {
    std::string hedr = F32(1.3f) + Le32(masters.empty() ? 1 : 0);
    std::string author = "Quillmarsh", description = "Sample";
    author.resize(32, '\0');
    description.resize(256, '\0');
    hedr += author + description + Le32(static_cast<uint32_t>(records.size()));
    Subs header{{"HEDR", hedr}};
    for (const std::string& master : masters) {
        header.push_back({"MAST", Z(master)});
        header.push_back({"DATA", std::string(8, '\0')});
    }
    std::string bytes = Record("TES3", header);
    for (const std::string& r : records)
        bytes += r;
    std::ofstream(path, std::ios::binary) << bytes;
    // A fixed day plus the given minutes, so that an order taken from file times is the same on
    // each run. The time is set after the stream above has closed, as writing would change it
    // again.
    const auto base = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1}});
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

// WPDT comes to 32 bytes. The pieces that hold a zero byte are given with their length, because a
// plain literal would end at the zero. Each chop value is cut to one byte and written unchecked,
// so a minimum above the maximum can be made. The icon follows from the ID: "iron_longsword" names
// w\tx_iron_longsword.tga.
std::string Weapon(const std::string& id, const std::string& name, const std::string& model, int chopMin, int chopMax) {
    const std::string data = F32(12) + Le32(40) + std::string("\x01\0", 2) + std::string("\x90\x01", 2) + F32(1) + F32(1) +
                             std::string(2, '\0') + std::string{static_cast<char>(chopMin), static_cast<char>(chopMax), 2, 9, 1, 7} + Le32(0);
    return Record("WEAP", {{"NAME", Z(id)}, {"MODL", Z(model)}, {"FNAM", Z(name)}, {"WPDT", data}, {"ITEX", Z("w\\tx_" + id + ".tga")}});
}

fs::path BuildSampleSetup(const fs::path& folder) {
    const fs::path data = folder / "Data Files";
    fs::create_directories(data / "Icons" / "w");
    std::vector<std::string> master;
    for (const char* global : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
        master.push_back(Record("GLOB", {{"NAME", Z(global)}, {"FNAM", "s"}, {"FLTV", F32(0)}}));
    master.push_back(Record("RACE", {{"NAME", Z("Dark Elf")}, {"FNAM", Z("Dark Elf")}, {"DESC", Z("The Dunmer")}}));
    master.push_back(Record("CLAS", {{"NAME", Z("Guard")}, {"FNAM", Z("Guard")}}));
    master.push_back(Weapon("iron_longsword", "Iron Longsword", "w\\w_longsword_iron.nif", 2, 12));
    WritePlugin(data / "Morrowind.esm", master, {}, 0);
    // The entries hold a few placeholder bytes, so just their names are of use. The longsword's
    // icon is stored as .dds while its record asks for .tga; the saber's is the same case with a
    // loose file.
    std::ofstream(data / "Morrowind.bsa", std::ios::binary)
        << qm::setup::BsaArchiveBytes({{"meshes\\w\\w_longsword_iron.nif", "nif"}, {"meshes\\w\\w_silver_saber.nif", "nif"},
                                       {"icons\\w\\tx_iron_longsword.dds", "dds"}, {"sound\\fx\\whistle.wav", "wav"}});
    std::ofstream(data / "Icons" / "w" / "tx_silver_saber.dds", std::ios::binary) << "dds";
    // The claymore's model is in neither the archive nor the folder, and its chop runs from 30
    // down to 9. The levelled list gives a chance of 120 and names daedric_saber, which no plugin
    // here defines; silver_saber does exist.
    WritePlugin(data / "Better Blades.esp",
                {Weapon("silver_saber", "Silver Saber", "w\\w_silver_saber.nif", 4, 14),
                 Weapon("glass_claymore", "Glass Claymore", "w\\w_glass_claymore.nif", 30, 9),
                 Record("LEVI", {{"NAME", Z("random_blade")}, {"DATA", Le32(1)}, {"NNAM", std::string(1, static_cast<char>(120))},
                                 {"INDX", Le32(2)}, {"INAM", Z("silver_saber")}, {"INTV", std::string("\x01\0", 2)},
                                 {"INAM", Z("daedric_saber")}, {"INTV", std::string("\x0a\0", 2)}})},
                {"Morrowind.esm"}, 1);
    // An NPCO is a count and a name field of 32 bytes, hence the padding: 14 + 18 for the sword, 8
    // + 24 for "Dark Elf". That second item is the ID of a race, and the race "Imperial" is
    // defined nowhere. The sound's path differs from the archive's in case only. In the cell, one
    // reference has a scale of 0 and the other a key that does not exist.
    WritePlugin(data / "Guard Overhaul.esp",
                {Record("NPC_", {{"NAME", Z("imperial guard")}, {"FNAM", Z("Guard")}, {"RNAM", Z("Imperial")},
                                 {"CNAM", Z("Guard")}, {"NPCO", Le32(1) + std::string("iron_longsword") + std::string(18, '\0')},
                                 {"NPCO", Le32(1) + std::string("Dark Elf") + std::string(24, '\0')}}),
                 Record("SOUN", {{"NAME", Z("guard_whistle")}, {"FNAM", Z("Fx\\Whistle.wav")}, {"DATA", std::string("\x80\x28\x05", 3)}}),
                 Record("CELL", {{"NAME", Z("Balmora, Guard Tower")}, {"DATA", Le32(1) + Le32(0) + Le32(0)},
                                 {"FRMR", Le32(1)}, {"NAME", Z("iron_longsword")}, {"XSCL", F32(0)},
                                 {"FRMR", Le32(2)}, {"NAME", Z("iron_longsword")}, {"KNAM", Z("key_guardtower")}})},
                {"Morrowind.esm"}, 2);
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, given;
    CLI::App usage{"Draws the \"Verify\" window on a setup, or on a small one it builds.", "quillmarsh-verify-screenshot"};
    usage.add_option("OUT.png", out, "the picture of the window")->required();
    usage.add_option("SETUP", given, "an openmw.cfg, a Morrowind.ini or a folder of plugins");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path folder = fs::temp_directory_path() / ("quillmarsh-verify-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    // The sample lies inside the temporary folder and goes with it at the end; a given setup stays
    // where it is.
    const fs::path setup = !given.empty() ? fs::path(given) : BuildSampleSetup(folder / "game");
    int status = 1;
    {
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.show();
        qm::ui::LoadOrderWindow* window = form.OpenLoadOrder(QString::fromStdString(setup.string()));
        if (window->IsLoading()) {
            QSignalSpy loaded(window, &qm::ui::LoadOrderWindow::Loaded);
            loaded.wait(600000);
        }
        window->Verify1->trigger();
        qm::ui::VerifyDialog* dialog = window->VerifyDialog1();
        if (dialog != nullptr) {
            // Waits only while the check runs: a spy made after Finished was sent would sit out
            // the ten minutes.
            if (dialog->IsRunning()) {
                QSignalSpy finished(dialog, &qm::ui::VerifyDialog::Finished);
                finished.wait(600000);
            }
            dialog->resize(1180, 330);
            // Only a warning, since grab() renders the widget itself and can still give a picture.
            if (!QTest::qWaitForWindowExposed(dialog))
                std::fprintf(stderr, "the window did not show\n");
            // Done once the findings are in, because the widths are taken from the cells'
            // contents; the last column then fills what is left of the window.
            dialog->FindingList->resizeColumnsToContents();
            dialog->FindingList->horizontalHeader()->setStretchLastSection(true);
            QTest::qWait(50);
            if (dialog->grab().save(QString::fromStdString(out)))
                status = 0;
            else
                std::fprintf(stderr, "cannot write %s\n", out.c_str());
        }
    }
    std::error_code error;
    // With an error code, a folder that cannot be removed does not throw, and the picture's status
    // is still returned.
    fs::remove_all(folder, error);
    return status;
}
