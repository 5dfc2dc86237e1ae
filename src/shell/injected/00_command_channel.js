// The page's command object: window.scrivletHost.invoke(name, args) sends one request to the
// host and answers a Promise that resolves with the command's value or rejects with its failure
// text (always a plain string).
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.scrivlet;
  if (!channel || window.scrivletHost) return;
  const post = channel.postMessage.bind(channel);
  const invoke = (name, args) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return post(message).then((reply) => {
      const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
      if (answer.ok) return answer.value;
      throw answer.value;
    });
  };
  Object.defineProperty(window, 'scrivletHost', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
