#pragma once

namespace platform {
/// Installs poppler as the page counter of PdfPageCount.
void InstallPopplerPageCounter();
}  // namespace platform
