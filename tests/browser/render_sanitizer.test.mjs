// Nothing a note contains runs as script: hostile Markdown and diagram labels are rendered into
// the preview of a page served without a content-security policy, every element is poked, and a
// marker that any such script would set must never appear.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startRenderEnv } from './fixtures/render_harness.mjs';

let env;
before(async () => {
  env = await startRenderEnv();
});
after(async () => {
  await env?.close();
});

const HOSTILE = [
  '<script>window.__pwned = "script"</script>',
  '<img src="missing.png" onerror="window.__pwned = \'onerror\'">',
  '<p onmouseover="window.__pwned = \'mouseover\'">hover</p>',
  '[click](javascript:window.__pwned=\'md-link\')',
  '<a href="javascript:window.__pwned=\'html-link\'">click</a>',
  '<a href="JaVaScRiPt&colon;window.__pwned=\'entity-link\'">click</a>',
  '<svg width="10" height="10"><script>window.__pwned = "svg-script"</script><rect width="10" height="10" onclick="window.__pwned=\'svg-click\'"/></svg>',
  '<svg><a xlink:href="javascript:window.__pwned=\'svg-link\'"><text y="10">x</text></a></svg>',
  '<iframe srcdoc="<script>parent.__pwned=\'iframe\'</script>"></iframe>',
  '<object data="javascript:window.__pwned=\'object\'"></object>',
  '<form action="javascript:window.__pwned=\'form\'"><button>go</button></form>',
  '<video src="x.mp4" onloadstart="window.__pwned=\'video\'"></video>',
  '<details open ontoggle="window.__pwned=\'toggle\'">d</details>',
  '==<img src=x onerror="window.__pwned=\'mark\'">== ++<svg onload="window.__pwned=\'u\'">++',
  '[![x](javascript:window.__pwned=\'img-link\')](javascript:window.__pwned=\'outer\')',
  '$\\href{javascript:window.__pwned=\'katex\'}{x}$ $$\\htmlData{onclick=x}{y}$$',
  '<div class="mermaid-box" data-mermaid="graph%20TD%3B%20A%5B%22%3Cimg%20src%3Dx%20onerror%3Dwindow.__pwned%3D1%3E%22%5D"></div>',
  '```mermaid\ngraph TD\n  A["<img src=x onerror=\\"window.__pwned=\'label\'\\">"] --> B["<script>window.__pwned=\'label-script\'</script>"]\n  click A call window.__pwned("callback")\n  click B href "javascript:window.__pwned=\'href\'"\n```',
  '```mermaid\nsequenceDiagram\n  Alice->>Bob: <img src=x onerror="window.__pwned=\'seq\'">\n```',
  '```mermaid\n%%{init: {"securityLevel": "loose", "startOnLoad": true}}%%\nflowchart LR\n  X["<a href=\'javascript:window.__pwned=1\'>x</a>"] --> Y\n```',
];

test('hostile notes run no script', async () => {
  const { page, errors } = await env.open();
  const found = await page.evaluate(async (parts) => {
    const r = window.__render;
    r.setDoc(parts.join('\n\n'));
    r.preview.renderNow();
    await r.preview.diagrams;
    await new Promise((res) => setTimeout(res, 300));
    const preview = document.getElementById('preview');
    // Poke everything: clicks (links included), pointer and focus events.
    for (const el of preview.querySelectorAll('*')) {
      for (const type of ['mouseover', 'mouseenter', 'focus', 'toggle', 'load', 'error']) {
        el.dispatchEvent(new Event(type));
      }
      if (typeof el.click === 'function') el.click();
      else el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    }
    await new Promise((res) => setTimeout(res, 500));
    const handlers = [];
    for (const el of preview.querySelectorAll('*')) {
      for (const attr of el.attributes) {
        if (/^on/i.test(attr.name) || /^\s*javascript:/i.test(attr.value)) handlers.push(`${el.tagName} ${attr.name}`);
      }
    }
    return {
      pwned: window.__pwned ?? null,
      handlers,
      scripts: preview.querySelectorAll('script, iframe, object, embed, form').length,
      diagrams: preview.querySelectorAll('.mermaid-box svg').length,
      location: location.pathname,
    };
  }, HOSTILE);
  assert.deepEqual(found.handlers, []);
  assert.equal(found.scripts, 0);
  assert.equal(found.pwned, null);
  assert.equal(found.location, '/');
  assert.ok(found.diagrams >= 2, 'the hostile diagrams are still drawn');
  assert.deepEqual(errors, []);
});
