// Time to find the table at the cursor and run one table action (what a right-click or a table
// key costs) in notes of about 10 KB, 100 KB and 1 MB, with the cursor in the last table, so
// the scan for fenced code covers the whole note. Prints figures only.
import { EditorState, EditorSelection } from '@codemirror/state';
import { findTableAt } from '../src/renderer/editbar/tables/table_model.js';
import { tableAction } from '../src/renderer/editbar/tables/table_ops.js';

const SECTION = `## 一节

正文一段，带 **加粗** 和 \`代码\`。

\`\`\`
| 代码里的 | 竖线 |
| --- | --- |
\`\`\`

| 名称 | 数值 | 说明 |
| :--- | ---: | :---: |
| 甲 | 1 | 第一行 |
| 乙 \\| 丙 | 42 | 第二行 |

`;

function timeIt(run, rounds) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; i++) run();
  return Number(process.hrtime.bigint() - start) / 1e6 / rounds;
}

for (const kb of [10, 100, 1000]) {
  const text = SECTION.repeat(Math.ceil((kb * 1024) / Buffer.byteLength(SECTION)));
  const cursor = text.lastIndexOf('| 甲 |') + 3;
  const state = EditorState.create({ doc: text, selection: EditorSelection.cursor(cursor) });
  const rounds = kb >= 1000 ? 10 : 50;
  const find = timeIt(() => findTableAt(text, cursor), rounds);
  const action = timeIt(() => state.update(tableAction(state, 'row-below', 1).spec), rounds);
  console.log(`${kb} KB: find table ${find.toFixed(2)} ms, find + row-below ${action.toFixed(2)} ms`);
}
