import type { NotificationFields } from "../store/notify-records.js";
import type { NotifyState } from "../store/notify-state.js";

/**
 * Demo notifications. Their category, application, resource and event type are
 * the values the panel routes on: mail opens the message, security leads to
 * the devices, sign-in approvals and password resets feed the approvals card,
 * crash reports and education-board passwords their cards.
 */

type Kind = "mail" | "sign-in" | "approval" | "password-reset" | "crash" | "education";

interface DemoProfile {
  /** Kinds in the order they follow each other, repeated. */
  mix: Kind[];
  mails: [from: string, subject: string][];
  /** First mail message id of the account; mail notifications point at consecutive ids. */
  firstMessageId: number;
}

const PROFILES: Record<string, DemoProfile> = {
  "ihsan@velto.example": {
    mix: ["mail", "sign-in", "mail", "crash", "mail", "password-reset", "mail", "mail", "sign-in", "crash"],
    firstMessageId: 1001,
    mails: [
      ["Ayşe Yılmaz", "Akşam yemeği için market listesi"],
      ["Velto Bank", "Ocak ayı hesap özetiniz hazır"],
      ["Mert Kaya", "Proje toplantısı perşembeye alındı"],
      ["Kargo Takip", "Siparişiniz yola çıktı"],
      ["Selin Aksoy", "Sunum taslağı ekte"],
      ["Emlak Ofisi", "Kira sözleşmesi yenileme"],
      ["Okul Aile Birliği", "Veli toplantısı duyurusu"],
      ["Murat Demir", "Hafta sonu maç var mı?"],
      ["Velto Bulut", "Depolama alanınızın %80'i doldu"],
      ["Elif Şahin", "Doğum günü sürprizi hakkında"],
      ["Muhasebe", "Masraf formunuz onaylandı"],
      ["Kemal Yıldız", "Tatil fotoğrafları"],
    ],
  },
  "zeynep@velto.example": {
    mix: ["mail", "education", "approval", "mail", "sign-in", "mail", "crash", "education", "mail", "approval"],
    firstMessageId: 2001,
    mails: [
      ["Hatice Öğretmen", "Matematik ödevinin teslim tarihi"],
      ["Can Arslan", "Biyoloji projesi için buluşalım mı?"],
      ["Okul Müdürlüğü", "Veli bilgilendirme mektubu"],
      ["Deniz Koç", "Kütüphane kitabının süresi doldu"],
      ["Velto Eğitim", "Yeni ders materyali yüklendi"],
      ["Annem", "Akşam geç kalacağım"],
      ["Fizik Kulübü", "Cuma günkü deney ertelendi"],
      ["Ece Yurt", "Tiyatro biletlerini aldım!"],
      ["Rehberlik Servisi", "Üniversite tanıtım günleri"],
      ["İngilizce Öğretmeni", "Sözlü sınav takvimi"],
    ],
  },
};

const SIGN_IN: [title: string, body: string, eventType: string][] = [
  [
    "Yeni oturum açıldı",
    "Hesabınıza yeni bir cihazdan giriş yapıldı: Velto Panel (Linux).",
    "velto_id.security.new_sign_in",
  ],
  [
    "Olağan dışı giriş denemesi",
    "Hatalı şifreyle yapılan 3 giriş denemesi engellendi.",
    "velto_id.security.sign_in_blocked",
  ],
  [
    "Şifreniz değiştirildi",
    "Hesabınızın şifresi değiştirildi. Bunu siz yapmadıysanız hemen şifrenizi sıfırlayın.",
    "velto_id.security.password_changed",
  ],
  ["Cihaz kaldırıldı", "Eski Tablet hesabınızdaki cihazlardan çıkarıldı.", "velto_id.security.device_removed"],
];
const APPROVAL_DEVICES = ["Velto Panel", "Okul Bilgisayarı", "Velto Tablet"];
const CRASHED_APPS = ["Velto Tarayıcı", "Velto Müzik", "Dosya Yöneticisi", "Velto Ofis"];
const BOARDS = ["11-B", "Fizik Laboratuvarı", "Bilgisayar Sınıfı"];

/** Seeded notifications per account, and how far apart (the newest a few minutes old). */
const SEED_COUNT = 36;
const SEED_SPACING_MINUTES = 13 * 60 + 40;
/** The newest ones are unread, and one older one was never opened. */
const SEED_UNREAD_NEWEST = 6;
const SEED_UNREAD_OLDER = 11;

/** Endless demo notifications of one account, the kinds taking turns as its profile says. */
export class DemoNotificationSource {
  private turn = 0;
  private readonly counts = new Map<Kind, number>();

  constructor(private readonly profile: DemoProfile) {}

  static of(accountAddress: string): DemoNotificationSource | undefined {
    const profile = PROFILES[accountAddress];
    return profile && new DemoNotificationSource(profile);
  }

  next(): NotificationFields {
    const kind = this.profile.mix[this.turn++ % this.profile.mix.length];
    const n = this.counts.get(kind) ?? 0;
    this.counts.set(kind, n + 1);
    return this.fields(kind, n);
  }

  private fields(kind: Kind, n: number): NotificationFields {
    const pick = <T>(list: readonly T[]) => list[n % list.length];
    switch (kind) {
      case "mail": {
        const [from, subject] = pick(this.profile.mails);
        return {
          title: `Yeni e-posta: ${from}`,
          body: subject,
          category: "mail",
          applicationId: "velto_mail",
          resourceType: "message",
          resourceId: String(this.profile.firstMessageId + n),
          eventType: "velto_mail.message.received",
        };
      }
      case "sign-in": {
        const [title, body, eventType] = pick(SIGN_IN);
        return {
          title,
          body,
          category: "security",
          applicationId: "velto_id",
          resourceType: "device",
          resourceId: null,
          eventType,
        };
      }
      case "approval":
        return {
          title: "Yeni cihazdan giriş isteği",
          body: `${pick(APPROVAL_DEVICES)} bu hesaba giriş yapmak istiyor.`,
          category: "security",
          applicationId: "velto_id",
          resourceType: "login_approval",
          resourceId: `demo-onay-${n + 1}`,
          eventType: "velto_id.login.approval_requested",
        };
      case "password-reset":
        return {
          title: "Şifre sıfırlama isteği",
          body: "Hesabınız için bir şifre sıfırlama bağlantısı istendi.",
          category: "security",
          applicationId: "velto_id",
          resourceType: "password_reset",
          resourceId: `demo-sifirlama-${n + 1}`,
          eventType: "velto_id.password_reset.requested",
        };
      case "crash":
        return {
          title: "Çökme raporu alındı",
          body: `${pick(CRASHED_APPS)} beklenmedik şekilde kapandı; rapor incelemeye gönderildi.`,
          category: "system",
          applicationId: "velto_os",
          resourceType: "crash_report",
          resourceId: `demo-cokme-${n + 1}`,
          eventType: "velto_id.os.crash_reported",
        };
      case "education":
        return {
          title: "Akıllı tahta şifresi yenilendi",
          body: `${pick(BOARDS)} akıllı tahtasının şifresi değişti. Yeni şifre eğitim panosunda.`,
          category: "education",
          applicationId: "velto_id",
          resourceType: "education_board",
          resourceId: `demo-pano-${(n % BOARDS.length) + 1}`,
          eventType: "velto_id.education.password",
        };
    }
  }
}

/**
 * Fills a fresh notification slice: a few weeks of history per demo account,
 * added oldest first across accounts so ids grow with creation time. Answers
 * each account's source, positioned after its seeded notifications, for the demo feed.
 */
export function seedDemoNotifications(notify: NotifyState, nowMs: number): Map<string, DemoNotificationSource> {
  const sources = new Map<string, DemoNotificationSource>();
  const seeds: { at: number; address: string; fields: NotificationFields; unread: boolean }[] = [];
  for (const address of Object.keys(PROFILES)) {
    const source = DemoNotificationSource.of(address)!;
    sources.set(address, source);
    for (let age = SEED_COUNT - 1; age >= 0; age--) {
      // Accounts are offset by a few minutes so their notifications interleave.
      const at = nowMs - (age * SEED_SPACING_MINUTES + 7 + sources.size * 3) * 60_000;
      seeds.push({ at, address, fields: source.next(), unread: age < SEED_UNREAD_NEWEST || age === SEED_UNREAD_OLDER });
    }
  }
  seeds.sort((a, b) => a.at - b.at);
  for (const seed of seeds) {
    notify.add(seed.address, seed.fields, {
      createdAt: new Date(seed.at).toISOString(),
      readAt: seed.unread ? null : new Date(seed.at + 25 * 60_000).toISOString(),
    });
  }
  return sources;
}
