// The palette's command list. Each command names the window-level action it runs, the same name
// the keyboard map uses for its shortcut, so a hint can be checked against the real binding.

// [label, group, hint, keywords, action]
const TABLE = [
  ['新建文件', '文件', 'Ctrl+N', null, 'newTab'],
  ['打开文件…', '文件', 'Ctrl+O', null, 'openFile'],
  ['打开 EPUB 电子书…', '文件', null, null, 'openEpub'],
  ['EPUB：上一章', 'EPUB', null, null, 'epubPrev'],
  ['EPUB：下一章', 'EPUB', null, null, 'epubNext'],
  ['保存', '文件', 'Ctrl+S', null, 'save'],
  ['另存为…', '文件', 'Ctrl+Shift+S', null, 'saveAs'],
  ['关闭当前标签', '文件', 'Ctrl+W', null, 'closeTab'],
  ['打开文件夹…', '文件', null, null, 'openFolder'],
  ['版本历史', '文件', 'Ctrl+Shift+H', 'history', 'showHistory'],
  ['最近删除的笔记', '文件', null, 'deleted', 'showDeletedNotes'],
  ['合并冲突', '文件', null, 'conflict merge', 'mergeConflict'],
  ['导出 HTML', '导出', 'Ctrl+E', null, 'exportHtml'],
  ['打印预览', '导出', 'Ctrl+P', null, 'print'],
  ['视图：仅编辑', '视图', 'Ctrl+1', null, 'mode:edit'],
  ['视图：分屏', '视图', 'Ctrl+2', null, 'mode:split'],
  ['视图：仅预览', '视图', 'Ctrl+3', null, 'mode:preview'],
  ['切换侧边栏', '视图', 'Ctrl+Shift+B', null, 'toggleSidebar'],
  ['切换编辑工具栏', '视图', 'Ctrl+Shift+E', null, 'toggleEditbar'],
  ['切换大纲面板', '视图', null, null, 'panel:outline'],
  ['切换文件树面板', '视图', null, null, 'panel:files'],
  ['切换剪贴板面板', '视图', null, null, 'panel:clipboard'],
  ['插入选中文本到剪贴板历史', '工具', null, null, 'clipboardAddSelection'],
  ['打开命令面板', '工具', 'Ctrl+Shift+P', null, 'showPalette'],
  ['打字机模式', '视图', 'Ctrl+Shift+T', null, 'toggleTypewriter'],
  ['专注模式', '视图', 'Ctrl+Shift+F', null, 'toggleZen'],
  ['主题：浅色', '主题', null, null, 'theme:light'],
  ['主题：深色', '主题', null, null, 'theme:dark'],
  ['主题：暖米色', '主题', null, null, 'theme:warm'],
  ['主题：护眼绿', '主题', null, null, 'theme:green'],
  ['打开设置', '主题', 'Ctrl+,', null, 'openSettings'],
  ['加粗', '格式', 'Ctrl+B', 'bold', 'edit:bold'],
  ['斜体', '格式', 'Ctrl+I', 'italic', 'edit:italic'],
  ['删除线', '格式', 'Ctrl+Alt+S', 'strike', 'edit:strike'],
  ['下划线', '格式', 'Ctrl+Alt+U', 'underline', 'edit:underline'],
  ['高亮', '格式', 'Ctrl+Alt+H', 'highlight', 'edit:highlight'],
  ['行内代码', '格式', 'Ctrl+`', 'inlineCode', 'edit:inlineCode'],
  ['一级标题', '格式', 'Ctrl+Alt+1', 'h1', 'edit:h1'],
  ['二级标题', '格式', 'Ctrl+Alt+2', 'h2', 'edit:h2'],
  ['三级标题', '格式', 'Ctrl+Alt+3', 'h3', 'edit:h3'],
  ['引用', '格式', 'Ctrl+Shift+.', 'quote', 'edit:quote'],
  ['无序列表', '格式', 'Ctrl+Shift+8', 'ul', 'edit:ul'],
  ['有序列表', '格式', 'Ctrl+Shift+7', 'ol', 'edit:ol'],
  ['任务列表', '格式', 'Ctrl+Shift+9', 'task', 'edit:task'],
  ['代码块', '格式', 'Ctrl+Alt+C', 'codeBlock', 'edit:codeBlock'],
  ['插入链接', '格式', 'Ctrl+K', 'link', 'edit:link'],
  ['插入图片', '格式', 'Ctrl+Shift+I', 'image', 'edit:image'],
  ['插入表格', '插入', null, 'table', 'edit:table'],
  ['分割线', '插入', null, 'hr', 'edit:hr'],
  ['查找 / 替换', '工具', 'Ctrl+F', 'find', 'edit:find'],
  ['表格：表头上方插入行', '表格', null, null, 'table:insertAboveHeader'],
  ['表格：删除当前行', '表格', 'Ctrl+Alt+Shift+⌫', null, 'table:deleteRows'],
  ['表格：删除当前列', '表格', 'Ctrl+Alt+⌫', null, 'table:deleteColumns'],
  ['表格：对齐各列（源码）', '表格', null, null, 'table:alignColumns'],
  ['链接剪藏…', '工具', null, null, 'openClipDialog'],
  ['字体库…', '工具', null, null, 'openFonts'],
  ['检查更新', '工具', null, null, 'checkUpdate'],
];

// The list as data, without actions: what the palette shows and searches.
export const COMMAND_TABLE = TABLE.map(([label, group, hint, keywords, action]) => ({
  label,
  group,
  hint,
  keywords,
  action,
}));

// Resolves an action name at run time, so that panels registering their actions after the list
// is built are still reached. `edit:*` names fall back to the edit bar's dispatcher.
// Table commands run on the table at the cursor whatever has the focus, through the table tools.
const TABLE_ACTIONS = {
  'table:insertAboveHeader': 'row-above-header',
  'table:deleteRows': 'del-rows',
  'table:deleteColumns': 'del-cols',
  'table:alignColumns': 'align-cols',
};

export function resolveAction(actions, name) {
  if (TABLE_ACTIONS[name] && typeof actions.table === 'function') return () => actions.table(TABLE_ACTIONS[name]);
  if (typeof actions[name] === 'function') return actions[name];
  if (name.startsWith('edit:') && typeof actions.edit === 'function') return () => actions.edit(name.slice(5));
  return null;
}

// The runnable command records: label, group, hint, keywords and run. A command whose action
// is missing fails visibly when run.
export function buildCommands(actions) {
  return COMMAND_TABLE.map((c) => ({
    ...c,
    run: () => {
      const run = resolveAction(actions, c.action);
      if (!run) throw new Error(`命令不可用：${c.label}`);
      return run();
    },
  }));
}
