import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveShortcut, isMacPlatform } from '../../../src/renderer/workspace/keymap.js';

// "C" Ctrl, "A" Alt, "S" Shift, "M" Meta, then "+" and the key as the browser reports it.
function press(spec) {
  const [mods, key] = spec.includes('+') ? [spec.slice(0, spec.lastIndexOf('+')), spec.slice(spec.lastIndexOf('+') + 1)] : ['', spec];
  return { key, ctrlKey: mods.includes('C'), altKey: mods.includes('A'), shiftKey: mods.includes('S'), metaKey: mods.includes('M') };
}

test('key presses map to actions in the order of the checks', () => {
  const cases = [
    ['C+t', 'newTab'],
    ['CS+T', 'toggleTypewriter'],
    ['C+n', 'newTab'],
    ['CS+N', null],
    ['C+o', 'openFile'],
    ['C+s', 'save'],
    ['CS+S', 'saveAs'],
    ['C+w', 'closeTab'],
    ['C+e', 'exportHtml'],
    ['CS+E', 'toggleEditbar'],
    ['CS+B', 'toggleSidebar'],
    ['C+b', 'edit:bold'],
    ['CA+b', null],
    ['C+p', 'print'],
    ['CS+P', 'togglePalette'],
    ['C+1', 'mode:edit'],
    ['C+3', 'mode:preview'],
    ['CA+1', 'edit:h1'],
    ['CAS+!', null],
    ['CA+Backspace', 'table:deleteColumns'],
    ['CAS+Backspace', 'table:deleteRows'],
    ['C+Backspace', null],
    ['CA+s', 'edit:strike'],
    ['CA+c', 'edit:codeBlock'],
    ['C+`', 'edit:inlineCode'],
    ['CS+*', 'edit:ul'],
    ['CS+8', 'edit:ul'],
    ['CS+(', 'edit:task'],
    ['CS+>', 'edit:quote'],
    ['CS+&', 'edit:ol'],
    ['CS+I', 'edit:image'],
    ['C+,', 'openSettings'],
    ['CS+F', 'toggleZen'],
    ['CS+H', 'showHistory'],
    ['C+f', null],
    ['S+T', null],
    ['t', null],
  ];
  for (const [spec, action] of cases) assert.equal(resolveShortcut(press(spec)), action, spec);
});

test('on a Mac the modifier is Cmd, not Ctrl', () => {
  assert.equal(resolveShortcut(press('M+s'), true), 'save');
  assert.equal(resolveShortcut(press('C+s'), true), null);
  assert.equal(resolveShortcut(press('M+s'), false), null);
  assert.equal(isMacPlatform('MacIntel'), true);
  assert.equal(isMacPlatform('Linux x86_64'), false);
});
