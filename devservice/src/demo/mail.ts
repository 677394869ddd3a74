import type { NotificationRecord } from "../store/notify-records.js";
import type { NotifyState } from "../store/notify-state.js";
import type { MailState } from "../store/mail-state.js";
import type { NewMessage, ReceivedFolder, StoredAttachment } from "../store/mail-records.js";

/**
 * Demo mailboxes (demo data only). The received mail that demo notifications
 * announce is in the inbox under the id the notification names, with the
 * notification's time; older mail, spam, trash, sent mail and blocked senders
 * around it. A few attachments are small texts, the others pattern bodies of
 * a few hundred kilobytes to several megabytes that are never stored.
 */

/** The service's support mailbox: takes mail like an account, but nobody signs in to it. */
export const SUPPORT_MAILBOX = "destek@velto.example";

/** Unread mail in each demo account's inbox at the start: the newest announced ones. */
export const DEMO_UNREAD_MAIL: Readonly<Record<string, number>> = {
  "ihsan@velto.example": 3,
  "zeynep@velto.example": 5,
};

type DemoAttachment = Omit<StoredAttachment, "id">;

const text = (filename: string, contentType: string, content: string): DemoAttachment => {
  const data = Buffer.from(content, "utf8");
  return { filename, contentType, sizeBytes: data.length, body: { kind: "bytes", data } };
};
const pattern = (filename: string, contentType: string, sizeBytes: number, seed: number): DemoAttachment => ({
  filename,
  contentType,
  sizeBytes,
  body: { kind: "pattern", seed },
});

interface DemoMail {
  from: string;
  body: string;
  attachments?: DemoAttachment[];
}

/** The mail behind each demo notification, by sender name and subject (the notification's title and body). */
const ANNOUNCED: Record<string, Record<string, DemoMail>> = {
  "Ayşe Yılmaz": {
    "Akşam yemeği için market listesi": {
      from: "ayse.yilmaz@velto.example",
      body: "Merhaba İhsan,\n\nAkşam için eksikleri yazdım, dönüşte uğrayabilir misin? Listeyi ekledim.\n\nSevgiler,\nAyşe",
      attachments: [
        text(
          "market-listesi.txt",
          "text/plain; charset=utf-8",
          "Market listesi\n- Süt (2 litre)\n- Yumurta\n- Beyaz peynir\n- Domates, salatalık\n- Ekmek\n- Çay\n- Dondurma (fıstıklı)\n",
        ),
      ],
    },
  },
  "Velto Bank": {
    "Ocak ayı hesap özetiniz hazır": {
      from: "bildirim@veltobank.example",
      body: "Sayın İhsan Yılmaz,\n\nOcak ayı hesap özetiniz ektedir. Son ödeme tarihi 15 Şubat'tır.\n\nVelto Bank",
      attachments: [pattern("hesap-ozeti-ocak.pdf", "application/pdf", 188_416, 11)],
    },
  },
  "Mert Kaya": {
    "Proje toplantısı perşembeye alındı": {
      from: "mert.kaya@velto.example",
      body: "Selam,\n\nSalı günkü proje toplantısını perşembe saat 14.00'e aldık. Gündem aynı; bütçe kısmını sen anlatırsan iyi olur.\n\nMert",
    },
  },
  "Kargo Takip": {
    "Siparişiniz yola çıktı": {
      from: "takip@kargo.example",
      body: "Siparişiniz kargoya verildi. Takip numarası: VK48213977.\nTahmini teslim: yarın 18.00'e kadar.",
    },
  },
  "Selin Aksoy": {
    "Sunum taslağı ekte": {
      from: "selin.aksoy@velto.example",
      body: "İhsan merhaba,\n\nPazartesi için sunum taslağını ekledim. Özellikle üçüncü bölümdeki grafiklere bakabilir misin?\n\nTeşekkürler,\nSelin",
      attachments: [
        pattern(
          "sunum-taslağı.pptx",
          "application/vnd.openxmlformats-officedocument.presentationml.presentation",
          2_457_600,
          12,
        ),
      ],
    },
  },
  "Emlak Ofisi": {
    "Kira sözleşmesi yenileme": {
      from: "bilgi@guvenemlak.example",
      body: "Sayın İhsan Bey,\n\nKira sözleşmenizin süresi önümüzdeki ay doluyor. Yenileme taslağını ekte bulabilirsiniz; uygun gördüğünüz bir gün imza için bekleriz.\n\nGüven Emlak",
      attachments: [pattern("kira-sözleşmesi.pdf", "application/pdf", 352_256, 13)],
    },
  },
  "Okul Aile Birliği": {
    "Veli toplantısı duyurusu": {
      from: "oab@okul.velto.example",
      body: "Değerli velimiz,\n\nDönem sonu veli toplantısı cuma günü 17.30'da okul konferans salonunda yapılacaktır.\n\nOkul Aile Birliği",
    },
  },
  "Murat Demir": {
    "Hafta sonu maç var mı?": {
      from: "murat.demir@velto.example",
      body: "Cumartesi sabah halı saha ayarlayalım mı? Eksik iki kişiyiz, sen gelirsen tamamız.",
    },
  },
  "Velto Bulut": {
    "Depolama alanınızın %80'i doldu": {
      from: "bulut@velto.example",
      body: "Velto Bulut depolama alanınızın %80'ini kullanıyorsunuz. Yer açmak için eski yedekleri silebilir ya da paketinizi yükseltebilirsiniz.",
    },
  },
  "Elif Şahin": {
    "Doğum günü sürprizi hakkında": {
      from: "elif.sahin@velto.example",
      body: "Selam İhsan,\n\nAyşe'nin doğum günü için cumartesi akşamı sürpriz yapıyoruz. Pastayı ben alıyorum; sen de içecekleri halleder misin? Kimseye söyleme!\n\nElif",
    },
  },
  Muhasebe: {
    "Masraf formunuz onaylandı": {
      from: "muhasebe@velto.example",
      body: "Ocak ayı masraf formunuz onaylanmıştır. Ödeme bir sonraki maaşla birlikte yapılacaktır.\n\nMuhasebe Birimi",
      attachments: [
        text(
          "masraf-formu.csv",
          "text/csv; charset=utf-8",
          "Tarih;Açıklama;Tutar\n2025-01-08;Taksi (müşteri ziyareti);240,00\n2025-01-14;Öğle yemeği;385,50\n2025-01-21;Otopark;90,00\n",
        ),
      ],
    },
  },
  "Kemal Yıldız": {
    "Tatil fotoğrafları": {
      from: "kemal.yildiz@velto.example",
      body: "Kaş'taki tatilin fotoğraflarını topladım, hepsi ekteki arşivde. Güzel anılar!\n\nKemal",
      attachments: [pattern("tatil-fotoğrafları.zip", "application/zip", 8_388_608, 14)],
    },
  },
  "Hatice Öğretmen": {
    "Matematik ödevinin teslim tarihi": {
      from: "hatice.ogretmen@okul.velto.example",
      body: "Sevgili öğrenciler,\n\nTürev ödevinin teslim tarihi gelecek pazartesidir. Sorular ekteki dosyada.\n\nHatice Öğretmen",
      attachments: [
        text(
          "ödev-soruları.txt",
          "text/plain; charset=utf-8",
          "Türev Ödevi\n1) f(x) = x³ − 2x fonksiyonunun türevini bulunuz.\n2) Eğimi 4 olan teğetin denklemini yazınız.\n3) Artan ve azalan olduğu aralıkları gösteriniz.\n",
        ),
      ],
    },
  },
  "Can Arslan": {
    "Biyoloji projesi için buluşalım mı?": {
      from: "can.arslan@velto.example",
      body: "Zeynep selam, biyoloji projesi için çarşamba okuldan sonra kütüphanede buluşalım mı? Posteri birlikte hazırlarız.",
    },
  },
  "Okul Müdürlüğü": {
    "Veli bilgilendirme mektubu": {
      from: "mudurluk@okul.velto.example",
      body: "Sayın veli,\n\nİkinci dönem etkinlik takvimi ve devamsızlık kuralları hakkındaki bilgilendirme mektubu ektedir.\n\nOkul Müdürlüğü",
      attachments: [pattern("bilgilendirme-mektubu.pdf", "application/pdf", 245_760, 21)],
    },
  },
  "Deniz Koç": {
    "Kütüphane kitabının süresi doldu": {
      from: "deniz.koc@velto.example",
      body: "Kütüphaneden aldığımız 'Kürk Mantolu Madonna'nın süresi dün dolmuş. Sen mi getiriyorsun, ben mi?",
    },
  },
  "Velto Eğitim": {
    "Yeni ders materyali yüklendi": {
      from: "egitim@velto.example",
      body: "Fizik dersi için yeni ders notları yüklendi: Elektrik ve Manyetizma. Notları ekte bulabilirsin.",
      attachments: [pattern("fizik-ders-notları.pdf", "application/pdf", 3_145_728, 22)],
    },
  },
  Annem: {
    "Akşam geç kalacağım": {
      from: "annem@velto.example",
      body: "Kızım akşam işten geç çıkacağım. Yemek buzdolabında, ısıtıp yiyebilirsin. Ödevlerini unutma!",
    },
  },
  "Fizik Kulübü": {
    "Cuma günkü deney ertelendi": {
      from: "fizik.kulubu@okul.velto.example",
      body: "Cuma günkü sarkaç deneyi laboratuvar bakımı nedeniyle gelecek haftaya ertelendi.",
    },
  },
  "Ece Yurt": {
    "Tiyatro biletlerini aldım!": {
      from: "ece.yurt@velto.example",
      body: "Cumartesi akşamki oyunun biletlerini aldım! 19.30'da kapıda buluşalım, geç kalma :)",
    },
  },
  "Rehberlik Servisi": {
    "Üniversite tanıtım günleri": {
      from: "rehberlik@okul.velto.example",
      body: "Üniversite tanıtım günleri önümüzdeki hafta başlıyor. Katılmak isteyen öğrenciler çarşamba gününe kadar rehberlik servisine başvurmalıdır.",
    },
  },
  "İngilizce Öğretmeni": {
    "Sözlü sınav takvimi": {
      from: "ingilizce@okul.velto.example",
      body: "Sözlü sınav takvimi ektedir. Herkes kendi gününe göre hazırlansın.",
      attachments: [
        text(
          "sözlü-sınav-takvimi.txt",
          "text/plain; charset=utf-8",
          "Sözlü Sınav Takvimi\nPazartesi: 1-10\nSalı: 11-20\nÇarşamba: 21-32\n",
        ),
      ],
    },
  },
};

/** The message a demo mail notification announces (its title is "Yeni e-posta: <sender>", its body the subject). */
export function announcedMail(
  notification: Pick<NotificationRecord, "title" | "body" | "createdAt">,
  to: string,
): NewMessage {
  const sender = notification.title.replace(/^Yeni e-posta: /, "");
  const demo = ANNOUNCED[sender]?.[notification.body];
  return {
    from: demo?.from ?? "bilgi@velto.example",
    to: [to],
    subject: notification.body,
    body: demo?.body ?? `${sender} size yeni bir e-posta gönderdi.`,
    sentAt: notification.createdAt,
    attachments: demo?.attachments,
  };
}

export function isMailNotification(
  n: Pick<NotificationRecord, "applicationId" | "resourceType" | "resourceId">,
): boolean {
  return n.applicationId === "velto_mail" && n.resourceType === "message" && !!n.resourceId;
}

interface OtherMail {
  folder: ReceivedFolder | "SENT";
  /** Sender (received) or recipients (sent). */
  peer: string | string[];
  subject: string;
  body: string;
  daysAgo: number;
  attachments?: DemoAttachment[];
  unread?: boolean;
  favorite?: boolean;
  important?: boolean;
}

const OTHERS: Record<string, { blocked: string[]; mail: OtherMail[] }> = {
  "ihsan@velto.example": {
    blocked: ["kampanya@firsatlar.example", "cekilis@hediye.example"],
    mail: [
      {
        folder: "INBOX",
        peer: "yonetim@siteyonetimi.example",
        subject: "Doğalgaz faturası ve aidat bilgisi",
        body: "Şubat ayı aidatı ile ortak alan doğalgaz payı ekteki tabloda yer almaktadır.",
        daysAgo: 24,
        attachments: [text("aidat-şubat.csv", "text/csv; charset=utf-8", "Daire;Aidat;Doğalgaz\n12;850,00;312,40\n")],
        favorite: true,
      },
      {
        folder: "INBOX",
        peer: "mert.kaya@velto.example",
        subject: "Bütçe tablosu güncel hali",
        body: "Son değişikliklerle bütçe tablosu ekte. Perşembe üzerinden geçeriz.",
        daysAgo: 27,
        attachments: [
          pattern("bütçe-2025.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 96_256, 15),
        ],
        important: true,
      },
      {
        folder: "INBOX",
        peer: "ik@velto.example",
        subject: "Şirket pikniği kayıtları başladı",
        body: "Bu yılki şirket pikniği Belgrad Ormanı'nda! Kayıt için cuma gününe kadar formu doldurun.",
        daysAgo: 31,
      },
      {
        folder: "INBOX",
        peer: "ayse.yilmaz@velto.example",
        subject: "Bağış kampanyası için kıyafetler",
        body: "Dolaptaki kullanmadığımız kışlık kıyafetleri bağış kampanyasına götürelim mi?",
        daysAgo: 38,
        favorite: true,
      },
      {
        folder: "INBOX",
        peer: "kutuphane@belediye.example",
        subject: "Ödünç aldığınız kitabın iade günü yaklaşıyor",
        body: "'Saatleri Ayarlama Enstitüsü' adlı kitabın iade tarihi 3 gün sonradır.",
        daysAgo: 45,
      },
      {
        folder: "SPAM",
        peer: "kampanya@firsatlar.example",
        subject: "Büyük indirim: tüm ürünlerde %70'e varan fırsatlar",
        body: "Kaçırmayın! Sadece bugün geçerli dev indirimler sizi bekliyor.",
        daysAgo: 2,
        unread: true,
      },
      {
        folder: "SPAM",
        peer: "cekilis@hediye.example",
        subject: "Tebrikler! Çekilişi kazandınız",
        body: "Ödülünüzü almak için hemen bilgilerinizi gönderin.",
        daysAgo: 5,
      },
      {
        folder: "SPAM",
        peer: "guvenlik@velto-destek.example",
        subject: "Hesabınız askıya alındı, hemen doğrulayın",
        body: "Hesabınızı açmak için şifrenizi bu e-postaya yanıt olarak gönderin.",
        daysAgo: 9,
      },
      {
        folder: "SPAM",
        peer: "kazanc@kolaypara.example",
        subject: "Günde 2 saat çalışarak kazanç sağlayın",
        body: "Evden çalışarak ek gelir elde etmenin en kolay yolu.",
        daysAgo: 16,
      },
      {
        folder: "TRASH",
        peer: "bulten@haberler.example",
        subject: "Haftalık haber bülteni",
        body: "Bu haftanın öne çıkan haberleri.",
        daysAgo: 8,
      },
      {
        folder: "TRASH",
        peer: "murat.demir@velto.example",
        subject: "Geçen haftaki maç",
        body: "Rövanşı ne zaman yapıyoruz?",
        daysAgo: 12,
      },
      {
        folder: "TRASH",
        peer: "takip@kargo.example",
        subject: "Siparişiniz teslim edildi",
        body: "VK47100212 numaralı gönderiniz teslim edilmiştir.",
        daysAgo: 19,
      },
      {
        folder: "TRASH",
        peer: "reklam@magaza.example",
        subject: "Yeni sezon ürünleri mağazalarda",
        body: "Yeni sezonu keşfedin.",
        daysAgo: 29,
      },
      {
        folder: "SENT",
        peer: ["mert.kaya@velto.example"],
        subject: "Re: Proje toplantısı perşembeye alındı",
        body: "Tamamdır, bütçe kısmını ben anlatırım.",
        daysAgo: 1,
      },
      {
        folder: "SENT",
        peer: ["elif.sahin@velto.example"],
        subject: "Re: Doğum günü sürprizi hakkında",
        body: "İçecekler benden, merak etme. Saat kaçta orada olalım?",
        daysAgo: 3,
      },
      {
        folder: "SENT",
        peer: ["selin.aksoy@velto.example"],
        subject: "Sunum notlarım",
        body: "Üçüncü bölüm için notlarımı ekledim.",
        daysAgo: 6,
        attachments: [
          text(
            "sunum-notları.txt",
            "text/plain; charset=utf-8",
            "- Grafik 2'de eksen başlıkları eksik\n- Özet slaytı kısaltılmalı\n",
          ),
        ],
      },
      {
        folder: "SENT",
        peer: ["muhasebe@velto.example"],
        subject: "Ocak ayı masraf formu",
        body: "Ocak ayı masraf formum ektedir.",
        daysAgo: 11,
      },
      {
        folder: "SENT",
        peer: ["murat.demir@velto.example", "kemal.yildiz@velto.example"],
        subject: "Cumartesi halı saha",
        body: "Saat 10.00'da sahadayız, geç kalmayın.",
        daysAgo: 15,
      },
      {
        folder: "SENT",
        peer: ["bilgi@guvenemlak.example"],
        subject: "Kira artış oranı hakkında",
        body: "Yeni dönem için kira artış oranını öğrenebilir miyim?",
        daysAgo: 22,
      },
      {
        folder: "SENT",
        peer: ["ayse.yilmaz@velto.example"],
        subject: "Hafta sonu planı",
        body: "Pazar günü annemlere gidelim mi?",
        daysAgo: 30,
      },
    ],
  },
  "zeynep@velto.example": {
    blocked: ["reklam@oyunmagazasi.example"],
    mail: [
      {
        folder: "INBOX",
        peer: "kulup@okul.velto.example",
        subject: "Satranç turnuvası kayıtları",
        body: "Okullar arası satranç turnuvası için kayıtlar başladı. Son gün cuma.",
        daysAgo: 23,
        favorite: true,
      },
      {
        folder: "INBOX",
        peer: "can.arslan@velto.example",
        subject: "Kimya deney raporu",
        body: "Deney raporunun ilk taslağı ekte, sonuç kısmını sen yazar mısın?",
        daysAgo: 26,
        attachments: [
          pattern(
            "deney-raporu.docx",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
            61_440,
            23,
          ),
        ],
        important: true,
      },
      {
        folder: "INBOX",
        peer: "rehberlik@okul.velto.example",
        subject: "Meslek tanıtım söyleşisi",
        body: "Perşembe günü mühendislik mesleği üzerine bir söyleşi düzenlenecektir.",
        daysAgo: 33,
      },
      {
        folder: "INBOX",
        peer: "annem@velto.example",
        subject: "Dişçi randevusu",
        body: "Salı günü saat 16.00'da dişçi randevun var, okuldan sonra doğruca gel.",
        daysAgo: 40,
      },
      {
        folder: "SPAM",
        peer: "reklam@oyunmagazasi.example",
        subject: "Yeni oyunlarda büyük indirim",
        body: "Bu hafta tüm oyunlarda %50 indirim!",
        daysAgo: 3,
        unread: true,
      },
      {
        folder: "SPAM",
        peer: "odul@sanslisayfa.example",
        subject: "Ücretsiz telefon kazandınız",
        body: "Ödülünüzü almak için bağlantıya tıklayın.",
        daysAgo: 10,
      },
      {
        folder: "SPAM",
        peer: "takipci@sosyal.example",
        subject: "Binlerce takipçi kazanın",
        body: "Hesabınızı hızla büyütün.",
        daysAgo: 18,
      },
      {
        folder: "TRASH",
        peer: "bulten@kitapci.example",
        subject: "Ayın kitapları",
        body: "Bu ayın en çok okunan kitapları.",
        daysAgo: 7,
      },
      {
        folder: "TRASH",
        peer: "ece.yurt@velto.example",
        subject: "Sinemaya gidelim mi?",
        body: "Pazar öğleden sonra boş musun?",
        daysAgo: 14,
      },
      {
        folder: "TRASH",
        peer: "fizik.kulubu@okul.velto.example",
        subject: "Kulüp toplantısı hatırlatması",
        body: "Yarın öğle arasında toplanıyoruz.",
        daysAgo: 21,
      },
      {
        folder: "SENT",
        peer: ["can.arslan@velto.example"],
        subject: "Re: Biyoloji projesi için buluşalım mı?",
        body: "Olur, çarşamba 15.30'da kütüphanedeyim.",
        daysAgo: 1,
      },
      {
        folder: "SENT",
        peer: ["hatice.ogretmen@okul.velto.example"],
        subject: "Ödev hakkında bir soru",
        body: "Hocam, ikinci sorudaki teğet noktası verilmemiş; kendimiz mi seçmeliyiz?",
        daysAgo: 4,
      },
      {
        folder: "SENT",
        peer: ["ece.yurt@velto.example"],
        subject: "Re: Tiyatro biletlerini aldım!",
        body: "Harika! 19.15'te oradayım.",
        daysAgo: 6,
      },
      {
        folder: "SENT",
        peer: ["deniz.koc@velto.example"],
        subject: "Re: Kütüphane kitabının süresi doldu",
        body: "Ben yarın götürürüm, gecikme cezasını bölüşürüz.",
        daysAgo: 9,
      },
      {
        folder: "SENT",
        peer: ["annem@velto.example"],
        subject: "Okul gezisi izin formu",
        body: "Anneciğim gezi izin formunu imzalayabilir misin? Ekte.",
        daysAgo: 13,
        attachments: [
          text(
            "izin-formu.txt",
            "text/plain; charset=utf-8",
            "Okul gezisi izin formu\nTarih: 14 Mart\nYer: Anıtkabir ve Ankara Kalesi\nVeli imzası: ........\n",
          ),
        ],
      },
      {
        folder: "SENT",
        peer: ["can.arslan@velto.example", "deniz.koc@velto.example"],
        subject: "Fizik ödevi paylaşımı",
        body: "Çözümleri paylaştım, karşılaştıralım.",
        daysAgo: 20,
      },
    ],
  },
};

const DAY_MS = 24 * 60 * 60 * 1000;

/**
 * Fills a fresh mail slice for the demo accounts. `notify` already holds the
 * demo notifications: each mail notification gets its message under its
 * resource id; the newest announced ones stay unread.
 */
export function seedDemoMail(mail: MailState, notify: NotifyState, nowMs: number): void {
  for (const [owner, others] of Object.entries(OTHERS)) {
    for (const sender of others.blocked) mail.block(owner, sender);

    const announced = notify.newerThan(owner, null).filter(isMailNotification);
    const unread = DEMO_UNREAD_MAIL[owner] ?? 0;
    announced.forEach((n, i) => {
      const isUnread = i >= announced.length - unread;
      mail.receive(owner, announcedMail(n, owner), {
        id: n.resourceId!,
        folder: "INBOX",
        readAt: isUnread ? null : new Date(Date.parse(n.createdAt) + 40 * 60_000).toISOString(),
      });
    });

    for (const m of others.mail) {
      const sentAt = new Date(nowMs - m.daysAgo * DAY_MS - 3 * 60 * 60_000).toISOString();
      if (m.folder === "SENT") {
        mail.recordSent(owner, {
          from: owner,
          to: m.peer as string[],
          subject: m.subject,
          body: m.body,
          sentAt,
          attachments: m.attachments,
        });
        continue;
      }
      const message = mail.receive(
        owner,
        { from: m.peer as string, to: [owner], subject: m.subject, body: m.body, sentAt, attachments: m.attachments },
        { folder: m.folder, readAt: m.unread ? null : new Date(Date.parse(sentAt) + 2 * 60 * 60_000).toISOString() },
      );
      mail.update(owner, message.id, { isFavorite: !!m.favorite, isImportant: !!m.important });
    }
  }
}
