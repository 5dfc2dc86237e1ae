// The host's side of images beside the notes: reading an image file, writing a new file and the
// clipboard's image. In an ordinary browser (no host) there is no disk to read or write.
const NO_HOST = '浏览器预览模式不支持本地图片';

function host() {
  const h = typeof window !== 'undefined' ? window.scrivletHost : undefined;
  if (!h || typeof h.invoke !== 'function') throw NO_HOST;
  return h;
}

// {version, type, data (base64), unchanged}: the file's bytes, or only its version when it is
// still `version`. Rejects with the host's text (missing, not an image, too large).
export async function readImageFile(path, version = '') {
  return host().invoke('read_image', { path, version });
}

// Writes the bytes (base64) to a new file at `path`, or beside it with a suffix when the name is
// taken; answers the path written.
export async function writeNewFile(path, base64) {
  return host().invoke('write_new_file_base64', { path, content: base64 });
}

// The clipboard's image as {type: 'image/png', data (base64)}, or null when it holds none.
export async function readClipboardImage() {
  const shell = typeof window !== 'undefined' ? window.scrivletShell : undefined;
  if (!shell?.clipboard?.readImage) return null;
  return shell.clipboard.readImage();
}

export const inHost = () => typeof window !== 'undefined' && typeof window.scrivletHost?.invoke === 'function';
