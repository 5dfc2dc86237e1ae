// renderMarkdown time for notes of about 10 KB, 100 KB and 1 MB of mixed prose, code, formulas
// and tables, measured in headless Chromium (the sanitiser needs a real DOM). Prints figures only.
import { startRenderEnv } from '../tests/browser/fixtures/render_harness.mjs';

// One section of a typical note, about 1.2 KB; N is the section number, so formulas differ.
const SECTION = `## 第 N 节 学习笔记

松风入窗，字句生花。这是一段普通的正文，包含**加粗**、*斜体*、\`行内代码\`、==高亮== 和 ++下划线++，
还有一个链接 [参考](https://example.org/page) 与行内公式 $a_{N}^2 + b^2 = c^2$，价格 $5 和 $6 保持原样。

$$
\\sum_{i=1}^{N} i = \\frac{N(N+1)}{2}
$$

\`\`\`js
function fib(n) {
  return n < 2 ? n : fib(n - 1) + fib(n - 2);
}
\`\`\`

| 名称 | 数值 | 说明 |
| --- | --- | --- |
| 甲 | $\\alpha_{N}$ | 第一行 |
| 乙 | 42 | 第二行 |

- [x] 已完成
- [ ] 待办，见 \\(\\sqrt{x}\\)

> 引用一句话。

`;

function note(bytes) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const s = SECTION.replaceAll('N', String(i));
    parts.push(s);
    size += Buffer.byteLength(s);
  }
  return parts.join('');
}

const env = await startRenderEnv();
try {
  const { page } = await env.open();
  console.log('"first" typesets every formula; later renders of the same note take unchanged');
  console.log('formulas from the cache, as the preview does while typing.');
  console.log('size      chars     formulas  first ms  runs  median ms  min ms');
  for (const [label, bytes, runs] of [['10 KB', 10e3, 20], ['100 KB', 100e3, 8], ['1 MB', 1e6, 3]]) {
    const text = note(bytes);
    const result = await page.evaluate(
      ({ text, runs }) => {
        const { renderMarkdown } = window.__render;
        // A fresh text per size, so the first render typesets every formula.
        const t = performance.now();
        renderMarkdown(text);
        const first = performance.now() - t;
        const times = [];
        let html = '';
        for (let i = 0; i < runs; i++) {
          const t0 = performance.now();
          html = renderMarkdown(text);
          times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        const holder = document.createElement('div');
        holder.innerHTML = html;
        return { first, median: times[Math.floor(times.length / 2)], min: times[0], formulas: holder.querySelectorAll('.katex').length };
      },
      { text, runs },
    );
    console.log(
      `${label.padEnd(9)} ${String(text.length).padEnd(9)} ${String(result.formulas).padEnd(9)} ` +
        `${result.first.toFixed(1).padStart(8)}  ${String(runs).padEnd(5)} ` +
        `${result.median.toFixed(1).padStart(9)}  ${result.min.toFixed(1).padStart(6)}`,
    );
  }
} finally {
  await env.close();
}
