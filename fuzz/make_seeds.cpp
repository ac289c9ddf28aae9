// Writes the fuzz target's seed corpus: small plugins and modules built with
// the tests' plugin builder, each reaching a different part of the document
// path, and the damaged and foreign files the tests refuse.
//   quillmarsh_fuzz_seeds FOLDER
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

using namespace qm::test;

namespace {

std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

std::string Body() {
    return Record("CELL", {{"NAME", Z("Balmora")}, {"DATA", std::string(12, '\0')}}) +
           Record("NPC_", {{"NAME", Z("fargoth")}, {"FNAM", Z("Fargoth")}, {"NPDT", std::string(12, 'n')}}) +
           Record("SCPT", {{"SCHD", Padded("MyScript", 32) + std::string(20, '\x01')}, {"SCTX", "Begin x\r\nEnd"}}) +
           Record("scpt", {{"SCHD", "x"}, {"NAME", Z("lower")}}) + Record("DOOR", {{"FNAM", Z("Gate")}, {"NAME", Z("d")}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string header = HeaderRecord("Author", "A small plugin", {"Morrowind.esm"}, 5);
    const std::string plugin = header + Body();
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"empty", ""},
        {"plugin.esp", plugin},
        {"module.esd", Body()},
        {"header-only.esp", HeaderRecord("a", "b")},
        {"three-masters.esp", HeaderRecord("a", "b", {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}) +
                                  Record("MISC", {{"NAME", Z("m")}})},
        {"zero-length.esp", header + Record("CELL", "") + Record("DOOR", {{"NAME", ""}, {"FNAM", ""}})},
        {"cut-by-one.esp", CutByOneByte(plugin)},
        {"cut-header.esp", plugin.substr(0, 200)},
        {"seven-bytes.esp", plugin.substr(0, 7)},
        {"readme.txt", TextFile()},
        {"oblivion.esp", OtherGamePlugin()},
        {"wrap-hedr-size.esp", HeaderWrapByHedrSize()},
        {"wrap-record-size.esp", HeaderWrapByRecordSize()},
        {"size-ffffffff.esp", header + "CELL" + Le32(0xFFFFFFFF) + std::string(8, '\0') + Subrecord("NAME", "a")},
        {"subrecord-overrun.esp", header + Record("NPC_", Subrecord("NAME", "a") + "FNAM" + Le32(0xFFFFFFF0) + "xy")},
        {"subrecord-past-record.esp", Record("NPC_", "NAME" + Le32(6) + "ab") + Record("CELL", {{"NAME", "c"}})},
    };
    for (const auto& [name, bytes] : seeds)
        WriteFile(folder / name, bytes);
    std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
    return 0;
}
