#pragma once
// The application title: the caption of plain messages and error reports.

namespace qm::ui {

inline constexpr const char* kApplicationTitle = "Quillmarsh";

}  // namespace qm::ui
