// What the update rows, the badge and the action button show for a check result, computed from
// plain values so that every text can be tested without a page.
//
// A check result: {hasUpdate, version, notes, downloadUrl, currentVersion, error, mode}, mode
// "updater" (the shell's updater answered) or "http" (the page read the manifest itself).

import { failureText } from '../common/status_text.js';

export const UPDATE_TEXTS = Object.freeze({
  idle: '未检查',
  checking: '正在检查…',
  preparing: '准备中…',
  noPending: '当前没有可用更新',
  openedDownload: '已打开下载页面，请手动安装新版本',
  noDownloadUrl: '发现新版本，请前往官网下载安装包',
  installed: '下载完成，正在重启…',
  restartByHand: '更新已安装，请手动重启应用',
  saveThenRestart: '更新已安装，但未保存的修改未能暂存，请保存后手动重启应用',
  retry: '重试更新',
  install: '立即更新并重启',
  goDownload: '前往下载新版本',
  readNotes: '查看更新说明',
  cancelled: '已取消更新，未保存的标签保持原样',
  timeout: '请求超时',
  notJson: '更新清单尚未发布（服务端返回的不是 JSON）',
  badManifest: '更新清单内容无效',
  noUpdate: '当前没有可用更新',
  noUpdateObject: '更新信息不可用（可能是 HTTP 预检模式，需手动下载）',
});

// The first `n` characters (code points, so a character is never cut in half).
export const firstChars = (text, n) => Array.from(String(text ?? '')).slice(0, n).join('');

// The question before an update while tabs are unsaved (their names in tab order), or null.
export function updateQuestion(dirtyNames) {
  if (dirtyNames.length === 0) return null;
  const names = dirtyNames.slice(0, 3).join('、');
  const more = dirtyNames.length > 3 ? ` 等 ${dirtyNames.length} 个文档` : '';
  return `「${names}」${more}尚未保存。更新后松窗手账会重新启动，这些修改会保留，重启后以未保存状态恢复。\n现在更新并重启吗？`;
}

// The status line after a check.
export function statusAfterCheck(result, silent) {
  if (result.hasUpdate) {
    if (result.blocked) return `发现新版本 v${result.version}（${result.blocked}）`;
    return `发现新版本 v${result.version}${result.mode === 'http' ? '（需手动下载）' : ''}`;
  }
  if (result.error) return silent ? '检查失败' : `检查失败：${firstChars(failureText(result.error), 60)}`;
  return `已是最新版本 (v${result.currentVersion})`;
}

// The status-bar badge: its text and whether it acts as a button.
export function badgeView(pending) {
  return pending ? { text: `可更新 v${pending.version}`, pointer: true } : { text: '', pointer: false };
}

// The action button for the pending result and the last download percentage.
export function actionButtonView(pending, percent) {
  if (!pending || pending.blocked) return { hidden: true, text: UPDATE_TEXTS.install };
  if (pending.mode === 'http') {
    return { hidden: false, text: pending.downloadUrl ? UPDATE_TEXTS.goDownload : UPDATE_TEXTS.readNotes };
  }
  return { hidden: false, text: percent > 0 && percent < 100 ? `更新中 ${percent}%` : UPDATE_TEXTS.install };
}

export function downloadRowView(pending) {
  if (!pending || !pending.downloadUrl) return { hidden: true, href: '', text: '' };
  return { hidden: false, href: pending.downloadUrl, text: `下载 v${pending.version} 安装包` };
}

export function notesView(pending) {
  if (!pending || !pending.notes) return { hidden: true, text: '' };
  return { hidden: false, text: firstChars(pending.notes, 300) };
}

export const downloadingText = (percent) => `正在下载更新 ${percent}%`;
export const updatingButtonText = (percent) => `更新中 ${percent}%`;
export const failedText = (message) => `更新失败：${firstChars(failureText(message), 80)}`;

// Downloaded share in whole percent, capped at 100; 0 while the total is unknown.
export function percentOf(downloaded, total) {
  if (!(total > 0)) return 0;
  return Math.min(100, Math.round((downloaded / total) * 100));
}

// Only web addresses may be opened as the download page; anything else counts as none.
export function safeDownloadUrl(url) {
  if (typeof url !== 'string' || url === '') return '';
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : '';
  } catch {
    return '';
  }
}
