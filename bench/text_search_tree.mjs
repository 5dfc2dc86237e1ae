// The notes folder of the full-text search benchmark: 20,000 notes (about 200 MB) in 200
// folders, Chinese and English prose with Markdown, made from a fixed seed so that every run
// searches the same bytes. A handful of notes are Latin-1, which the search skips.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const TREE_NOTES = 20000;
export const TREE_ROOT = process.env.TEXT_TREE_ROOT || path.join(os.tmpdir(), `scrivlet-text-search-bench-${process.pid}`);

// A small deterministic generator (mulberry32).
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ENGLISH = ('the of and to in is that it was for on are with as his they be at one have this from or had by ' +
  'word but what some we can out other were all there when up use your how said an each she which do their time ' +
  'if will way about many then them write would like so these her long make thing see him two has look more day ' +
  'could go come did number sound most people over know water than call first who may down side been now find ' +
  'garden river morning letter window question history market report project meeting budget release version').split(' ');
const CHINESE = ('我们 今天 学习 笔记 记录 时间 工作 生活 计划 项目 会议 总结 问题 方法 文档 系统 数据 设计 代码 测试 ' +
  '春天 夏天 秋天 冬天 早上 晚上 朋友 家人 城市 山水 读书 写作 思考 发现 变化 结果 原因 过程 目标 进度').split(' ');
const PUNCT = ['，', '。', '；', '：', '！', '？', '、'];

function sentence(rnd) {
  const chinese = rnd() < 0.5;
  const n = 6 + Math.floor(rnd() * 14);
  const words = [];
  for (let i = 0; i < n; i++) {
    words.push(chinese ? CHINESE[Math.floor(rnd() * CHINESE.length)] : ENGLISH[Math.floor(rnd() * ENGLISH.length)]);
    if (chinese && rnd() < 0.15) words.push(PUNCT[Math.floor(rnd() * PUNCT.length)]);
  }
  let s = chinese ? words.join('') + '。' : words.join(' ') + '.';
  if (!chinese && rnd() < 0.3) s = s[0].toUpperCase() + s.slice(1);
  // Rare phrases the queries look for.
  const r = rnd();
  if (r < 0.002) s += ' 量子纠缠的实验记录';
  else if (r < 0.004) s += ' Serendipity struck again';
  else if (r < 0.010) s += ` 截止 20${20 + Math.floor(rnd() * 9)}-0${1 + Math.floor(rnd() * 9)}-1${Math.floor(rnd() * 9)}`;
  else if (r < 0.012) s += ' ＴＯＤＯ（整理）';
  return s;
}

function note(rnd, bytes) {
  const lines = [`# 笔记 ${Math.floor(rnd() * 100000)}`, ''];
  let size = 0;
  while (size < bytes) {
    const r = rnd();
    let line;
    if (r < 0.05) line = `## ${sentence(rnd).slice(0, 20)}`;
    else if (r < 0.15) line = `- ${sentence(rnd)}`;
    else if (r < 0.2) line = '';
    else line = sentence(rnd) + ' ' + sentence(rnd);
    lines.push(line);
    size += Buffer.byteLength(line) + 1;
  }
  return lines.join('\n') + '\n';
}

// Writes the tree (again) and answers its root and size.
export function makeTextTree() {
  fs.rmSync(TREE_ROOT, { recursive: true, force: true });
  const rnd = random(20240601);
  let total = 0;
  for (let i = 0; i < TREE_NOTES; i++) {
    const dir = path.join(TREE_ROOT, `area${i % 20}`, `topic${Math.floor(i / 20) % 10}`);
    if (i < 200) fs.mkdirSync(dir, { recursive: true });
    const bytes = 2000 + Math.floor(rnd() * 16000);
    let body = note(rnd, bytes);
    const name = `note-${i}${i % 5 === 0 ? '.txt' : '.md'}`;
    let data = Buffer.from(body);
    if (i % 2000 === 7) data = Buffer.concat([Buffer.from('caf\xe9 serendipity\n', 'latin1'), data.subarray(0, 4000)]);
    fs.writeFileSync(path.join(dir, name), data);
    total += data.length;
  }
  return { root: TREE_ROOT, notes: TREE_NOTES, bytes: total };
}
