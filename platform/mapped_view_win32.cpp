// No views on Win32: readers read the file.
#include "platform/mapped_view.h"

namespace qm {

bool MappedView::Supported() { return false; }
int64_t MappedView::Granularity() { return 1; }
MappedView::~MappedView() = default;
bool MappedView::view(const File&, int64_t, size_t) { return false; }
void MappedView::release() noexcept {}

}  // namespace qm
