// Builds the page folder that the asset packer compiles into the executable:
//   bundle.js   - the page's entry module, bundled by esbuild from app/app.js: what the first
//                 frame needs; chunks/*.js hold what it loads on first use (ES modules)
//   bundle.css  - styles.css, themes.css, brand.css, brand/tokens.css and the feature folders'
//                 sheets, in that order
//   katex.css   - KaTeX's style sheet with every font embedded as base64 WOFF2 (the fonts are
//                 packed this once), loaded with KaTeX
//   mermaid.js  - the diagram library, loaded by the page only when a note first has a diagram
//   bundled-packages.json - the npm packages inside bundle.js and mermaid.js: name, version, licence
//   and a copy of each source file (index.html, the separate modules, style sheets, images).
//
// usage: node tools/build_page.mjs SRC_DIR OUT_DIR
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const [srcDir, outDir] = process.argv.slice(2);
if (!srcDir || !outDir) {
  console.error('usage: node tools/build_page.mjs SRC_DIR OUT_DIR');
  process.exit(2);
}

// KaTeX's sheet with its font files inlined; only WOFF2 is kept (every web view reads it).
export function katexFontsCss() {
  const dist = path.dirname(require.resolve('katex/dist/katex.min.css'));
  const css = fs.readFileSync(path.join(dist, 'katex.min.css'), 'utf8');
  return css.replace(/src:([^;}]*)/g, (whole, sources) => {
    const woff2 = /url\((fonts\/[^)]+\.woff2)\)/.exec(sources);
    if (!woff2) return whole;
    const data = fs.readFileSync(path.join(dist, woff2[1])).toString('base64');
    return `src:url(data:font/woff2;base64,${data}) format("woff2")`;
  });
}

function copyTree(from, to) {
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name);
    const dst = path.join(to, entry.name);
    if (entry.isDirectory()) {
      fs.mkdirSync(dst, { recursive: true });
      copyTree(src, dst);
    } else if (entry.isFile()) {
      fs.copyFileSync(src, dst);
    }
  }
}

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
copyTree(srcDir, outDir);


// Feature folders (panels, dialogs, tools, ...) may carry their own sheets; they follow the base
// sheets in path order.
function featureSheets(dir, rel = '') {
  const found = [];
  for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
    const name = rel ? `${rel}/${entry.name}` : entry.name;
    if (entry.isDirectory() && name !== 'brand' && name !== 'assets') found.push(...featureSheets(dir, name));
    else if (entry.isFile() && rel && name.endsWith('.css')) found.push(name);
  }
  return found.sort();
}

const sheets = ['styles.css', 'themes.css', 'brand.css', 'brand/tokens.css', ...featureSheets(srcDir)];
const combined = sheets
  .filter((name) => fs.existsSync(path.join(outDir, name)))
  .map((name) => `/* ${name} */\n` + fs.readFileSync(path.join(outDir, name), 'utf8'))
  .join('\n');
fs.writeFileSync(path.join(outDir, 'bundle.css'), combined);
// KaTeX's sheet goes with KaTeX, which the page loads on first use (markdown/render_libraries.js).
fs.writeFileSync(path.join(outDir, 'katex.css'), katexFontsCss());

// Every source file the page's scripts were bundled from (for the list of bundled packages).
const bundledInputs = [];

const entry = path.join(srcDir, 'app/app.js');
if (fs.existsSync(entry)) {
  // ES modules with code splitting: bundle.js holds what the first frame needs; what the page
  // imports with import() (the code and formula libraries, the EPUB archive reader, ...) goes
  // into chunks/ and loads on first use.
  const main = await esbuild.build({
    entryPoints: { bundle: entry },
    bundle: true,
    format: 'esm',
    splitting: true,
    minify: true,
    target: ['es2020'],
    legalComments: 'none',
    outdir: outDir,
    chunkNames: 'chunks/[name]-[hash]',
    // The moment the page's script starts to run, for the start-up benchmark's breakdown.
    banner: { js: 'try{performance.mark("scrivlet-bundle")}catch{}' },
    logLevel: 'warning',
    metafile: true,
  });
  bundledInputs.push(...Object.keys(main.metafile.inputs));
} else {
  fs.writeFileSync(path.join(outDir, 'bundle.js'), '');
}

// The diagram library on its own (see preview/mermaid_asset.js).
const diagrams = path.join(srcDir, 'preview/mermaid_asset.js');
if (fs.existsSync(diagrams)) {
  const diagramBuild = await esbuild.build({
    entryPoints: [diagrams],
    bundle: true,
    format: 'iife',
    minify: true,
    target: ['es2020'],
    legalComments: 'none',
    outfile: path.join(outDir, 'mermaid.js'),
    logLevel: 'warning',
    metafile: true,
  });
  bundledInputs.push(...Object.keys(diagramBuild.metafile.inputs));
}

// A package that names no licence in its manifest: read from its licence file where it is one of
// the common permissive texts.
function licenceFromFile(folder) {
  const file = fs.readdirSync(folder).find((name) => /^licen[cs]e/i.test(name));
  const text = file ? fs.readFileSync(path.join(folder, file), 'utf8') : '';
  if (/Permission is hereby granted, free of charge/.test(text)) return 'MIT';
  if (/Permission to use, copy, modify, and\/or distribute/.test(text)) return 'ISC';
  return 'UNKNOWN';
}

// The npm packages inside the page, with their versions and licences, for the package's
// copyright file: each package folder under node_modules that a bundled file came from.
const packages = new Map();
for (const input of bundledInputs) {
  const match = /(?:^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (!match || packages.has(match[1])) continue;
  const folder = input.slice(0, match.index + match[0].length);
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8'));
  const license =
    typeof manifest.license === 'string' ? manifest.license : manifest.license?.type ?? licenceFromFile(folder);
  packages.set(match[1], { name: manifest.name ?? match[1], version: manifest.version ?? '', license });
}
fs.writeFileSync(
  path.join(outDir, 'bundled-packages.json'),
  JSON.stringify([...packages.values()].sort((a, b) => a.name.localeCompare(b.name)), null, 2) + '\n',
);
