// "fonts.families": the font families installed on this machine, as fontconfig lists them.
// Only real families are listed: an alias ("Arial" served by another family) is not one.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>
#include <string>

#include "core/files/text_encoding.h"
#include "shell/services/registrations.h"

namespace scrivlet::shell {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Every family name of every installed font (a font may carry several, such as its English and
// its localised name), sorted, each once.
Json installed_families() {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!pattern || !objects) return Json::array();
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
      FcFontList(nullptr, pattern.get(), objects.get()));
  std::set<std::string> names;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
           ++n) {
        names.insert(utf8_lossy(reinterpret_cast<const char*>(family)));
      }
    }
  }
  Json list = Json::array();
  for (const std::string& name : names) list.push_back(name);
  return list;
}

}  // namespace

void register_font_families(ShellOperations& operations) {
  operations.add("fonts.families", [](const Json&, const ShellReply& reply) {
    reply({true, installed_families()});
  });
}

}  // namespace scrivlet::shell
