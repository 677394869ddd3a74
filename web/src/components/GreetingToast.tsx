import { useEffect, useState } from "react";

export const GREETINGS = [
  "Umarım her şey yolundadır. Bugün güzel bir gün olsun!",
  "Tekrar hoş geldin! Umarım gününüz gülümsemelerle dolu geçer.",
  "Merhaba! Bugün kendine iyi bakmayı unutma.",
  "Hoş geldin. Umarım içindeki güneş hiç kaybolmaz.",
  "Selam! Küçük bir hatırlatma: bugün de harikasın.",
  "Umarım her şey gönlünce gider. Keyifli çalışmalar!",
  "Bir nefes al \u2014 bugün senin günün.",
  "Hoş geldin! Ne yaparsan yap, iyi gitsin.",
] as const;

export const GREETING_DURATION_MS = 6000;

export function GreetingToast() {
  const [text] = useState(() => GREETINGS[Math.floor(Math.random() * GREETINGS.length)]);
  const [visible, setVisible] = useState(true);

  useEffect(() => {
    const timer = window.setTimeout(() => setVisible(false), GREETING_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, []);

  if (!visible) return null;
  return (
    <button
      type="button"
      className="greeting-toast glass-strong"
      title="Kapatmak için tıkla"
      onClick={() => setVisible(false)}
    >
      <span className="greeting-toast-icon" aria-hidden="true">
        {"\u2600\uFE0F"}
      </span>
      <span className="greeting-toast-text">{text}</span>
    </button>
  );
}
