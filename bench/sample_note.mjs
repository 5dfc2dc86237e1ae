// A note of typical Markdown of about `bytes` bytes for the benchmarks: prose, a list, a formula
// block, code and a table, section after section; N is the section number, so formulas differ.
const SECTION = `## 第 N 节 学习笔记

松风入窗，字句生花。这是一段普通的正文，包含**加粗**、*斜体*、\`行内代码\`、==高亮== 和 ++下划线++，
还有一个链接 [参考](https://example.org/page) 与行内公式 $a_{N}^2 + b^2 = c^2$。

- 列表项一
- 列表项二，带 \`代码\`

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

> 引用一句话。

`;

export function sampleNote(bytes) {
  const parts = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    const s = SECTION.replaceAll('N', String(i));
    parts.push(s);
    size += Buffer.byteLength(s);
  }
  return parts.join('');
}
