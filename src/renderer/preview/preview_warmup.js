// A fresh page's first preview pays once for what nothing has done before it: the first run of
// the renderer's code (Markdown, highlighting, formulas) and the first layout of each kind of
// text, for which the engine looks up fonts (CJK prose, code, formulas). In a fresh program that
// came to about 200 ms in one go when a long note was first shown, holding up typing meanwhile.
// Here a small block of each kind is rendered and laid out out of sight, one block per idle
// moment after start-up (see quiet_idle.js), and taken out again in the same task: nothing else
// ever sees it.
//
// app/app.js use:   warmUpPreview({ doc: document, renderBlock: renderMarkdownBlock });
import { quietIdle } from './quiet_idle.js';

export const WARMUP_BLOCKS = [
  '# 标题 Heading\n\n## 小节 Section',
  '正文段落 A paragraph，包含**加粗**、*斜体*、~~删除~~、==高亮==、++下划线++ 和 [链接](#warm)。',
  '行内代码 `code()` 与行内公式 $a_{n}^2 + b^2 = c^2$。',
  '- 列表项 item\n- [ ] 任务 task\n\n1. 第一 first',
  '> 引用一句话 a quote.',
  '```js\nfunction fib(n) {\n  return n < 2 ? n : fib(n - 1) + fib(n - 2);\n}\n```',
  '$$\n\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}\n$$',
  '| 名称 | 数值 |\n| --- | --- |\n| 甲 | $\\alpha$ |',
];

// Where the sample is laid out: in the page's flow of styles, out of sight and out of reach.
const BOX_STYLE =
  'position:fixed;left:-10000px;top:0;width:640px;visibility:hidden;pointer-events:none;contain:layout style';

// Renders and lays out each block of `blocks` in turn, each when the page is quiet. Answers a
// promise that settles when all are done (or the renderer failed, which is only logged: the real
// preview reports its own failures).
export function warmUpPreview({ doc, renderBlock, blocks = WARMUP_BLOCKS, idle = quietIdle(doc.defaultView).run }) {
  return new Promise((resolve) => {
    let next = 0;
    const step = () => {
      if (next >= blocks.length) {
        resolve();
        return;
      }
      const box = doc.createElement('article');
      box.className = 'markdown-body';
      box.setAttribute('aria-hidden', 'true');
      box.style.cssText = BOX_STYLE;
      try {
        box.append(renderBlock(blocks[next++]).fragment);
        doc.body.append(box);
        void box.offsetHeight; // laid out now: the fonts of its text are looked up
      } catch (err) {
        console.error('preview warm-up failed:', err);
        next = blocks.length;
      } finally {
        box.remove();
      }
      idle(step);
    };
    idle(step);
  });
}
