// The in-memory notes folder of browser-preview mode: fixed listings and texts keyed by full path.

export const MOCK_ROOT = 'C:\\mock\\notes';

export const WELCOME_NOTE = [
  '# 欢迎使用松窗手账',
  '',
  '> 松风入窗，字句生花',
  '',
  '**Scrivlet** 是一款本地优先的 Markdown 编辑器。文字留在你的设备里，落笔即成章。',
  '',
  '## 三步开始',
  '',
  '1. 左侧「打开文件夹」，选择你的笔记目录',
  '2. 中间写作，右侧实时预览',
  '3. `Ctrl + S` 保存，`Ctrl + E` 导出 HTML',
  '',
  '## 常用快捷键',
  '',
  '| 操作 | 快捷键 |',
  '| --- | --- |',
  '| 命令面板 | `Ctrl + Shift + P` |',
  '| 分屏 / 专注 | `Ctrl + 2` / `Ctrl + Shift + F` |',
  '| 查找替换 | `Ctrl + F` |',
  '',
  '---',
  '',
  '松窗手账 · Scrivlet',
  '',
].join('\n');

const join = (...parts) => parts.join('\\');
const entry = (folder, name, isDir) => ({ name, path: join(folder, name), is_dir: isDir });

// Fresh maps for one page: listings never change, texts change when the page writes.
export function createMockFolder() {
  const writing = join(MOCK_ROOT, '写作');
  const material = join(MOCK_ROOT, '素材');
  const dirs = new Map([
    [MOCK_ROOT, [entry(MOCK_ROOT, '欢迎.md', false), entry(MOCK_ROOT, '写作', true), entry(MOCK_ROOT, '素材', true)]],
    [writing, [entry(writing, '第一章.md', false), entry(writing, '第二章.md', false)]],
    [material, [entry(material, '摘录.md', false)]],
  ]);
  const files = new Map([
    [join(writing, '第一章.md'), '# 第一章\n\n起风了。\n'],
    [join(writing, '第二章.md'), '# 第二章\n\n夜很长。\n'],
    [join(material, '摘录.md'), '# 摘录\n\n> 好句子。\n'],
    [join(MOCK_ROOT, '欢迎.md'), WELCOME_NOTE],
  ]);
  return { root: MOCK_ROOT, dirs, files, join };
}
