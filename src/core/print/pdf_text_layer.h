// Mends the text layer of a PDF file in place: the ToUnicode maps of its fonts (see
// to_unicode_cmap.h). The pages themselves are left untouched.
#pragma once

#include <string>

#include "core/common/result.h"

namespace scrivlet::print {

// Rewrites the PDF at `path` with its fonts' ToUnicode maps mended; a file that needs no
// mending is left as it was. The new file is written next to the old one and renamed over it,
// so a failure (a file that is no PDF, a full disk) leaves the original whole.
Status mend_pdf_text_layer(const std::string& path);

}  // namespace scrivlet::print
