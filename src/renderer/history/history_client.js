// The host's local history of the notes, as the page asks for it. Answers are brought into a
// known shape; failures reject with the host's text ("版本历史失败: ..."). Outside the host
// (browser preview) there is no history: `available` is false and every call rejects.
import { normalizeDeleted, normalizeVersions } from './version_list.js';

export const UNAVAILABLE = '浏览器预览模式没有版本历史';

export class HistoryClient {
  // bridge: the page's bridge (`inHost`, `history(name, args)`).
  constructor(bridge) {
    this.setBridge(bridge);
  }

  // Tests put a stand-in host here.
  setBridge(bridge) {
    this.bridge = bridge;
    this.available = !!bridge?.inHost;
  }

  call(name, args) {
    if (!this.available) return Promise.reject(new Error(UNAVAILABLE));
    return Promise.resolve().then(() => this.bridge.history(name, args));
  }

  async versions(path) {
    return normalizeVersions(await this.call('list', { path }));
  }

  async read(path, id) {
    return String(await this.call('read', { path, id }));
  }

  // reason: "external" (the text known from disk before a change from outside) or "deleted".
  record(path, content, reason) {
    return this.call('record', { path, content, reason });
  }

  async deleted(root) {
    return normalizeDeleted(await this.call('deleted', { root }));
  }

  async restoreDeleted(path, id) {
    const written = await this.call('restore_deleted', { path, id });
    return typeof written === 'string' && written ? written : path;
  }

  setBudget(days, megabytes) {
    return this.call('set_budget', { days, megabytes });
  }
}
