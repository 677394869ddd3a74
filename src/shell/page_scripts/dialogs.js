// alert() becomes the shell's message dialog (fire and forget); confirm()
// becomes its yes/no dialog and answers with a Promise<boolean>.
(() => {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return;
  const text = (value) => (value === undefined ? '' : String(value));
  window.alert = (message) => {
    ipc.op('dialog:message', { message: text(message) }).catch((error) => console.error(error));
  };
  // A dialog that cannot be shown counts as "no": callers use the answer to
  // decide on destructive actions.
  window.confirm = (message) =>
    ipc.op('dialog:confirm', { message: text(message) }).then(Boolean, () => false);
})();
