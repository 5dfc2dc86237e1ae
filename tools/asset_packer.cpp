// Build-time packer: compresses every file of the built page folder with Brotli (highest
// quality), computes the content-security digests of HTML inline scripts and styles and of the
// shell's injected scripts, and writes the table as C++ plus one binary blob that an assembler
// file pulls in with .incbin (fast to compile however large the bundle grows).
//
// usage: asset_packer PAGE_DIR INJECTED_DIR OUT_DIR

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes only when the content differs, so an unchanged table does not recompile anything.
void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    std::cerr << "asset_packer: cannot write " << p << "\n";
    std::exit(1);
  }
}

std::string brotli_compress(const std::string& in) {
  size_t out_size = BrotliEncoderMaxCompressedSize(in.size());
  if (out_size == 0) out_size = in.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             in.size(), reinterpret_cast<const uint8_t*>(in.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "asset_packer: Brotli compression failed\n";
    std::exit(1);
  }
  out.resize(out_size);
  return out;
}

std::string sha256_source(const std::string& text) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize len = sizeof digest;
  g_checksum_get_digest(sum, digest, &len);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, len);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Digests of inline <script> (without src) and <style> bodies of an HTML document.
std::vector<std::string> inline_digests(const std::string& html) {
  std::vector<std::string> out;
  const std::string low = lower(html);
  for (const std::string tag : {"script", "style"}) {
    size_t pos = 0;
    while ((pos = low.find("<" + tag, pos)) != std::string::npos) {
      size_t open_end = low.find('>', pos);
      if (open_end == std::string::npos) break;
      std::string open = low.substr(pos, open_end - pos);
      size_t close = low.find("</" + tag, open_end);
      if (close == std::string::npos) break;
      bool external = tag == "script" && open.find(" src") != std::string::npos;
      std::string body = html.substr(open_end + 1, close - open_end - 1);
      if (!external && !body.empty()) out.push_back(sha256_source(body));
      pos = close;
    }
  }
  return out;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: asset_packer PAGE_DIR INJECTED_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path page_dir = argv[1], injected_dir = argv[2], out_dir = argv[3];
  fs::create_directories(out_dir);

  struct Entry {
    std::string key, packed, digests;
    size_t size;
  };
  std::vector<Entry> entries;
  for (const auto& f : fs::recursive_directory_iterator(page_dir)) {
    if (!f.is_regular_file()) continue;
    std::string rel = fs::relative(f.path(), page_dir).generic_string();
    std::string bytes = read_file(f.path());
    std::string digests;
    if (rel.size() > 5 && rel.substr(rel.size() - 5) == ".html") {
      for (const auto& d : inline_digests(bytes)) digests += (digests.empty() ? "" : " ") + d;
    }
    entries.push_back({"/" + rel, brotli_compress(bytes), digests, bytes.size()});
  }
  if (entries.empty()) {
    std::cerr << "asset_packer: page folder " << page_dir << " is empty\n";
    return 1;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });

  struct Script {
    std::string name, source;
  };
  std::vector<Script> scripts;
  if (fs::exists(injected_dir)) {
    for (const auto& f : fs::directory_iterator(injected_dir)) {
      if (f.is_regular_file() && f.path().extension() == ".js")
        scripts.push_back({f.path().filename().string(), read_file(f.path())});
    }
  }
  std::sort(scripts.begin(), scripts.end(),
            [](const Script& a, const Script& b) { return a.name < b.name; });

  std::string blob;
  std::ostringstream table;
  table << "// Generated by asset_packer; do not edit.\n#include \"core/protocol/asset_table.h\"\n\n"
        << "#include <algorithm>\n\nextern \"C\" const unsigned char scrivlet_asset_blob[];\n\n"
        << "namespace scrivlet {\nnamespace {\nconst PackedAsset kAssets[] = {\n";
  size_t total_packed = 0, total_size = 0;
  for (const auto& e : entries) {
    table << "  {" << cpp_string(e.key) << ", scrivlet_asset_blob + " << blob.size() << ", "
          << e.packed.size() << ", " << e.size << ", " << cpp_string(e.digests) << "},\n";
    blob += e.packed;
    total_packed += e.packed.size();
    total_size += e.size;
  }
  table << "};\nconst InjectedScript kScripts[] = {\n";
  for (const auto& s : scripts) {
    table << "  {" << cpp_string(s.name) << ", " << cpp_string(s.source) << ", "
          << cpp_string(sha256_source(s.source)) << "},\n";
  }
  if (scripts.empty()) table << "  {\"\", \"\", \"\"},\n";
  table << "};\n}  // namespace\n\n"
        << "std::span<const PackedAsset> packed_assets() { return kAssets; }\n"
        << "std::span<const InjectedScript> injected_scripts() {\n"
        << "  return std::span<const InjectedScript>(kScripts, " << scripts.size() << ");\n}\n\n"
        << "const PackedAsset* find_asset(std::string_view key) {\n"
        << "  auto it = std::lower_bound(std::begin(kAssets), std::end(kAssets), key,\n"
        << "      [](const PackedAsset& a, std::string_view k) { return a.key < k; });\n"
        << "  return it != std::end(kAssets) && it->key == key ? &*it : nullptr;\n}\n\n"
        << "}  // namespace scrivlet\n";

  const fs::path blob_path = fs::absolute(out_dir / "asset_blob.bin");
  write_if_changed(blob_path, blob);
  // The blob's checksum sits in the assembler file so that a changed blob changes the file.
  gchar* blob_sum = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(blob.data()), blob.size());
  std::ostringstream asm_file;
  asm_file << "/* Generated by asset_packer; blob sha256 " << blob_sum << " */\n"
           << "  .section .rodata\n  .global scrivlet_asset_blob\n  .balign 16\n"
           << "scrivlet_asset_blob:\n  .incbin \"" << blob_path.string() << "\"\n"
           << "  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";
  g_free(blob_sum);
  write_if_changed(out_dir / "asset_blob.S", asm_file.str());
  write_if_changed(out_dir / "asset_table_data.cpp", table.str());

  std::cout << "asset table: " << entries.size() << " files, " << total_size << " bytes unpacked, "
            << total_packed << " bytes packed (" << std::fixed;
  std::cout.precision(1);
  std::cout << (100.0 * static_cast<double>(total_packed) / static_cast<double>(total_size))
            << "%)\n";
  return 0;
}
