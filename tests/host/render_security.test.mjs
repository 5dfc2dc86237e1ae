// A hostile note in the real host: once the preview has rendered it and drawn its diagrams, none
// of its scripts, handlers, script links or diagram labels has run, and the note's text is kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost } from './webdriver.mjs';

// Each vector would add its name to window.__ran if it ever ran.
const run = (name) => `(window.__ran=(window.__ran||[]).concat('${name}'))`;
const HOSTILE = [
  '# 恶意笔记',
  '',
  `<script>${run('script')}</script>`,
  '',
  `<img src="missing.png" onerror="${run('img-onerror')}">`,
  '',
  `<svg onload="${run('svg-onload')}"><script>${run('svg-script')}</script><circle r="5"/></svg>`,
  '',
  `<details open ontoggle="${run('details')}"><summary>细节</summary>内容</details>`,
  '',
  `<iframe srcdoc="<script>parent.${run('iframe').slice(1, -1)}</script>"></iframe>`,
  '',
  `<a href="javascript:${run('js-link')}">HTML 链接</a>`,
  '',
  `[Markdown 链接](javascript:${run('md-link')})`,
  '',
  `<object data="javascript:${run('object')}"></object>`,
  '',
  '```mermaid',
  'graph TD',
  `  A["<img src=x onerror=${run('mermaid-label')}>"] --> B["<script>${run('mermaid-script')}</script>"]`,
  `  click A callback "提示"`,
  `  click B "javascript:${run('mermaid-click')}"`,
  '```',
  '',
  '```mermaid',
  `%%{init: {"securityLevel": "loose"}}%%`,
  'graph LR',
  `  C["<img src=x onerror=${run('mermaid-loose')}>"] --> D`,
  '```',
  '',
  // Last: its unclosed elements would swallow whatever follows.
  `<math><mtext><table><mglyph><style><img src=x onerror="${run('mxss')}">`,
  '',
].join('\n');

let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

test('a hostile note renders without running anything', async () => {
  const { session } = host;
  await session.execute('window.__test.setDoc(arguments[0])', [HOSTILE]);
  await session.waitFor(
    'return document.querySelector("#preview h1") && document.querySelectorAll("#preview .mermaid-box[data-rendered]").length === 2',
    [],
    20000,
  );
  // Let any late handler (image errors, toggles, frames) have its turn.
  await new Promise((r) => setTimeout(r, 1500));
  const seen = await session.execute(`
    const p = document.getElementById('preview');
    const all = [...p.querySelectorAll('*')];
    return {
      ran: window.__ran || [],
      scripts: p.querySelectorAll('script, iframe, object, embed').length,
      handlers: all.filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))).map((el) => el.tagName),
      scriptUrls: all.filter((el) => ['href', 'src', 'data', 'xlink:href'].some((n) => /^\\s*javascript:/i.test(el.getAttribute(n) || ''))).length,
      diagrams: p.querySelectorAll('.mermaid-box svg').length,
      doc: window.__test.getDoc(),
    };
  `);
  assert.deepEqual(seen.ran, []);
  assert.equal(seen.scripts, 0);
  assert.deepEqual(seen.handlers, []);
  assert.equal(seen.scriptUrls, 0);
  assert.equal(seen.diagrams, 2, 'both diagrams are drawn');
  assert.equal(seen.doc, HOSTILE, 'the note keeps every character');

  // Clicking every link and diagram node in the preview runs nothing either.
  await session.execute(`
    for (const el of document.querySelectorAll('#preview a, #preview .mermaid-box .node')) {
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    }
  `);
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(await session.execute('return [window.__ran || [], location.href.startsWith("javascript:")]'), [[], false]);
});
