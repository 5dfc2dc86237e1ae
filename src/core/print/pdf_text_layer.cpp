/*
 * Opens a PDF with qpdf, runs its fonts' ToUnicode streams through mend_radicals and, if a map
 * changed, writes the whole document to a temporary file that then replaces the original.
 * Exceptions from qpdf end here and become a failed Status.
 */
#include "core/print/pdf_text_layer.h"

// qpdf's smart pointers are the standard library's (its PointerHolder is only kept for old code).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <set>
#include <string_view>

#include "core/print/to_unicode_cmap.h"

namespace scrivlet::print {

Status mend_pdf_text_layer(const std::string& path) {
  const std::string temporary = path + ".mending";
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    bool mended = false;
    std::set<QPDFObjGen> seen;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
      QPDFObjectHandle map = object.getKey("/ToUnicode");
      // Fonts may share one map; its object id keeps it from being decoded and mended twice.
      if (!map.isStream() || !seen.insert(map.getObjGen()).second) continue;
      const auto data = map.getStreamData(qpdf_dl_generalized);
      // Only a view into the buffer, so data must stay alive while text is used.
      const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()),
                                  data->getSize());
      if (auto fixed = mend_radicals(text)) {
        // The new data is plain text, so the old filter and its parameters must go; the writer
        // compresses it again.
        map.replaceStreamData(*fixed, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        mended = true;
      }
    }
    if (!mended) return ok_status();
    // qpdf reads objects from the source file as it needs them, so the output cannot be written
    // straight over it.
    QPDFWriter writer(pdf, temporary.c_str());
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
  } catch (const std::exception& error) {
    std::remove(temporary.c_str());
    return fail("cannot mend the PDF " + path + ": " + error.what());
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot replace the PDF " + path);
  }
  return ok_status();
}

}  // namespace scrivlet::print
