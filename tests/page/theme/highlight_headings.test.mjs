// Headings in the edit pane, light and dark: the theme's weight and colour, no underline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tags } from '@lezer/highlight';
import { highlightStyleFor } from '../../../src/renderer/theme/theme_highlight.js';

test('headings of every level carry the theme weight and colour and no underline', () => {
  for (const dark of [false, true]) {
    const style = highlightStyleFor(dark);
    const rules = style.module.getRules();
    for (const tag of [tags.heading, tags.heading1, tags.heading2, tags.heading6]) {
      const cls = style.style([tag]);
      assert.ok(cls, `a class for ${tag} (dark: ${dark})`);
      const own = rules.split('\n').filter((r) => cls.split(' ').some((c) => r.startsWith(`.${c} `) || r.startsWith(`.${c}{`)));
      const text = own.join('\n');
      assert.doesNotMatch(text, /underline/, `${tag} dark: ${dark}`);
      assert.match(text, /font-weight: ?600/);
      assert.match(text, /color: ?var\(--text\)/);
    }
    // Other tokens keep the style's own colours; code keeps a monospace font.
    assert.ok(style.style([tags.keyword]));
    const code = style.style([tags.monospace]).split(' ');
    assert.ok(rules.split('\n').some((r) => code.some((c) => r.startsWith(`.${c}`)) && /font-family: ?var\(--pine-font-mono/.test(r)));
  }
});
