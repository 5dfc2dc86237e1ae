// The entry of the page's separate diagram asset, mermaid.js: the page's start-up bundle does not
// carry the diagram library; markdown_mermaid.js loads this asset when a note first has a
// diagram, and takes the library from the global it sets.
import mermaid from 'mermaid';

globalThis.scrivletMermaid = mermaid;
