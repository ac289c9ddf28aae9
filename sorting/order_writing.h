#pragma once
// A new load order written into a setup, as every save is: nothing is
// touched when it is the order the setup already has, so a second write
// changes nothing.
//   openmw.cfg     the names of its content= lines that list plugins take
//                  the new order; every other byte stays (a repeated name's
//                  later line too), through a file beside it, then replaced.
//   Morrowind.ini  the game orders plugins by date, masters first: the
//   a folder       plugins' modification dates are set so that they give the
//                  new order, changing as few as possible and nothing else in
//                  them; a Morrowind.ini's [Game Files] GameFileN= values take
//                  the new order too, in the file's code page, every other
//                  byte staying. Missing plugins keep their place in the list
//                  and get no date.
// The configuration is read with the setup's own reader (setup_source.h), so
// that the lines rewritten are the ones that list the plugins.
// A date that cannot be set, or a configuration that cannot be written,
// puts back the dates already changed and throws FileError naming the file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/text_encoding.h"
#include "platform/atomic_writer.h"
#include "setup/load_order.h"

namespace qm::sorting {

struct DateChange {
    std::string plugin;
    std::filesystem::path path;
    int64_t from = 0;  // seconds since 1970-01-01 UTC
    int64_t to = 0;
};

struct OrderWritten {
    bool configurationChanged = false;  // the openmw.cfg or Morrowind.ini was rewritten
    std::vector<DateChange> dates;      // in the new order
};

// The dates that give `plugins` (in the new order, masters first) that order
// as the game loads it: masters first, then by date, equal dates by name.
// Only the plugins whose files were read count; the others are passed over.
std::vector<DateChange> DatesForOrder(const std::vector<const setup::SetupPlugin*>& plugins);

// `order` is `setup`'s plugins in the new order: indices in setup.plugins.
// `iniEncoding`: the code page the Morrowind.ini was read in.
OrderWritten WriteLoadOrder(const setup::LoadOrder& setup, const std::vector<int>& order,
                            const AtomicWriteOptions& writeOptions, TextEncoding iniEncoding = kDefaultEncoding);

}  // namespace qm::sorting
