// The standard Notification API over the shell's desktop notifications.
(() => {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return;
  let permission = 'default';

  const fire = (target, type) => {
    const event = new Event(type);
    const handler = target['on' + type];
    if (typeof handler === 'function') handler.call(target, event);
    target.dispatchEvent(event);
  };

  class Notification extends EventTarget {
    constructor(title, options = {}) {
      super();
      if (arguments.length === 0) throw new TypeError('Notification requires a title');
      this.title = String(title);
      this.body = options.body === undefined ? '' : String(options.body);
      this.tag = options.tag === undefined ? '' : String(options.tag);
      this.icon = options.icon === undefined ? '' : String(options.icon);
      this.data = options.data === undefined ? null : options.data;
      this.onclick = this.onshow = this.onerror = this.onclose = null;
      ipc.op('notification:notify', { title: this.title, body: this.body }).then(
        () => fire(this, 'show'),
        () => fire(this, 'error'),
      );
    }
    close() {}
    static get permission() {
      return permission;
    }
    static get maxActions() {
      return 0;
    }
    static async requestPermission(callback) {
      let answer = 'denied';
      try {
        answer = await ipc.op('notification:request_permission');
      } catch {
        answer = 'denied';
      }
      permission = answer;
      if (typeof callback === 'function') callback(answer);
      return answer;
    }
  }

  Object.defineProperty(window, 'Notification', {
    value: Notification,
    writable: true,
    configurable: true,
  });
  ipc.op('notification:is_permission_granted').then(
    (granted) => {
      if (granted) permission = 'granted';
    },
    () => {},
  );
})();
