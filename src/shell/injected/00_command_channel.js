// The page's command object: window.scrivletHost.invoke(name, args) sends one request to the
// host and answers a Promise that resolves with the command's value or rejects with its failure
// text (always a plain string). invokeEncoded(name, argsJson) does the same with arguments
// already encoded.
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
    return send(message);
  };
  // The same with the arguments already encoded as JSON text (a large request encoded off the
  // page's thread); the host checks the request as it checks any other.
  const invokeEncoded = (name, argsJson) => {
    if (typeof argsJson !== 'string') return Promise.reject('the arguments must be JSON text');
    return send('{"cmd":' + JSON.stringify(String(name)) + ',"args":' + argsJson + '}');
  };
  const send = (message) =>
    post(message).then((reply) => {
      const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
      if (answer.ok) return answer.value;
      throw answer.value;
    });
  Object.defineProperty(window, 'scrivletHost', {
    value: Object.freeze({ invoke, invokeEncoded }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
