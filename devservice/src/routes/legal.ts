import type * as wire from "@velto/wire";
import { HttpError, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";

const KVKK: wire.LegalDocument = {
  title: "Kişisel Verilerin Korunması",
  updatedAt: "12 Kasım 2026",
  sections: [
    {
      heading: "Veri sorumlusu",
      body: [
        '6698 sayılı Kişisel Verilerin Korunması Kanunu ("KVKK") uyarınca kişisel verileriniz, veri sorumlusu sıfatıyla Velto Teknoloji A.Ş. ("Velto") tarafından aşağıda açıklanan kapsamda işlenir.',
        "Bu metin Velto hesabınızla kullandığınız Velto Panel, Velto Mail, Velto Notify, Velto Agent ve VeltoOS hizmetlerinin tümü için geçerlidir.",
      ],
    },
    {
      heading: "İşlenen kişisel veriler",
      body: [
        "Kimlik ve iletişim verileri: adınız, kullanıcı adınız, E-Velto adresiniz ve profil resminiz.",
        "Hesap güvenliği verileri: şifrenizin geri döndürülemez özeti, oturum ve cihaz tanımlayıcıları, giriş denemeleri, cihaz onayları ve şifre sıfırlama istekleri.",
        "İşlem verileri: gönderdiğiniz ve aldığınız mailler ile ekleri, bildirimler, bağlı cihazlarınızın adı, işletim sistemi ve son görülme zamanı, cihazlarınızdan gelen hata raporları ve uygulama kurulum kayıtları.",
        "Teknik veriler: IP adresi, uygulama sürümü ve hizmetin çalışması için zorunlu olan bağlantı kayıtları.",
      ],
    },
    {
      heading: "İşleme amaçları ve hukuki sebepler",
      body: [
        "Kişisel verileriniz; hesabınızın oluşturulması ve yönetilmesi, mail ve bildirim hizmetlerinin sunulması, cihazlarınızın eşleştirilmesi, yetkisiz girişlerin önlenmesi, destek taleplerinizin yanıtlanması ve hizmetin güvenliğinin sağlanması amaçlarıyla işlenir.",
        "Bu işlemler KVKK'nın 5. maddesinin 2. fıkrasında sayılan bir sözleşmenin kurulması veya ifasıyla doğrudan ilgili olması, veri sorumlusunun hukuki yükümlülüğünü yerine getirmesi ve ilgili kişinin temel hak ve özgürlüklerine zarar vermemek kaydıyla veri sorumlusunun meşru menfaati hukuki sebeplerine dayanır.",
        "Hizmetin sunulması için zorunlu olmayan işlemler yalnızca açık rızanıza dayanılarak yapılır; rızanızı dilediğiniz zaman geri alabilirsiniz.",
      ],
    },
    {
      heading: "Kişisel verilerin aktarılması",
      body: [
        "Kişisel verileriniz satılmaz ve reklam amacıyla paylaşılmaz.",
        "Verileriniz, hizmetin barındırılması ve işletilmesi için destek aldığımız yurt içindeki hizmet sağlayıcılarına yalnızca bu amaçla sınırlı olarak ve ayrıca kanunen yetkili kamu kurum ve kuruluşlarına talep hâlinde aktarılabilir.",
      ],
    },
    {
      heading: "Saklama süresi",
      body: [
        "Kişisel verileriniz hesabınız açık kaldığı sürece ve ilgili mevzuatta öngörülen süreler boyunca saklanır.",
        "Hesabınızı kapattığınızda verileriniz, yasal saklama yükümlülükleri sona erdikten sonra silinir, yok edilir veya anonim hâle getirilir.",
      ],
    },
    {
      heading: "Haklarınız",
      body: [
        "KVKK'nın 11. maddesi uyarınca kişisel verilerinizin işlenip işlenmediğini öğrenme, işlenmişse buna ilişkin bilgi talep etme, işleme amacını ve amacına uygun kullanılıp kullanılmadığını öğrenme, yurt içinde veya yurt dışında aktarıldığı üçüncü kişileri bilme, eksik veya yanlış işlenmişse düzeltilmesini, işlenmesini gerektiren sebepler ortadan kalkmışsa silinmesini veya yok edilmesini ve bu işlemlerin aktarıldığı üçüncü kişilere bildirilmesini isteme haklarına sahipsiniz.",
        "İşlenen verilerin münhasıran otomatik sistemlerle analiz edilmesi suretiyle aleyhinize bir sonucun ortaya çıkmasına itiraz etme ve kanuna aykırı işleme sebebiyle zarara uğramanız hâlinde zararın giderilmesini talep etme hakkınız da vardır.",
      ],
    },
    {
      heading: "Başvuru",
      body: [
        "Haklarınıza ilişkin taleplerinizi, kimliğinizi doğrulayan bilgilerle birlikte kvkk@velto.example adresine E-Velto adresinizden göndererek iletebilirsiniz.",
        "Başvurunuz niteliğine göre en geç otuz gün içinde ücretsiz olarak sonuçlandırılır; işlemin ayrıca bir maliyet gerektirmesi hâlinde Kişisel Verileri Koruma Kurulunca belirlenen tarifedeki ücret alınabilir.",
      ],
    },
  ],
};

const AYDINLATMA: wire.LegalDocument = {
  title: "Aydınlatma Metni",
  sections: [
    {
      heading: "Bu metnin amacı",
      body: [
        "Bu aydınlatma metni, KVKK'nın 10. maddesi ve Aydınlatma Yükümlülüğünün Yerine Getirilmesinde Uyulacak Usul ve Esaslar Hakkında Tebliğ uyarınca, Velto Panel'i kullanırken hangi kişisel verilerinizin neden ve nasıl işlendiği konusunda sizi bilgilendirmek için hazırlanmıştır.",
      ],
    },
    {
      heading: "Velto Panel'in topladığı veriler",
      body: [
        "Giriş yaptığınızda E-Velto adresiniz ve şifreniz, bu cihazı tanımak için bir cihaz tanımlayıcısıyla birlikte Velto sunucularına iletilir. Şifreniz cihazınızda saklanmaz.",
        '"Beni Hatırla" seçiliyse oturum bilgileriniz, uygulamayı yeniden açtığınızda tekrar giriş yapmanız gerekmesin diye yalnızca bu cihazda saklanır.',
        "Üst çubuk ve Dock Modu açıkken bağlantı durumu, gecikme ve indirme hızı gibi ölçümler ile pil ve Wi-Fi bilgileri yalnızca cihazınızda gösterilir; Velto'ya gönderilmez.",
      ],
    },
    {
      heading: "Verilerin toplanma yöntemi",
      body: [
        "Kişisel verileriniz; hesap oluştururken ve uygulamayı kullanırken verdiğiniz bilgilerden, cihazlarınızın Velto hizmetleriyle kurduğu bağlantılardan ve iletişim formu üzerinden gönderdiğiniz mesajlardan elektronik ortamda otomatik yollarla toplanır.",
      ],
    },
    {
      heading: "Bildirimler ve güncellemeler",
      body: [
        "Sistem bildirimleri yalnızca siz izin verdiğinizde gösterilir ve Ayarlar'dan kapatılabilir.",
        "Güncelleme denetimi sırasında sunucuya yalnızca uygulamanın sürümü, işletim sistemi ve işlemci mimarisi bildirilir.",
      ],
    },
    {
      heading: "İletişim",
      body: [
        "Kişisel verilerinizle ilgili sorularınızı ve KVKK'nın 11. maddesinde sayılan haklarınıza ilişkin taleplerinizi kvkk@velto.example adresine iletebilir ya da Ayarlar'daki İletişim formunu kullanabilirsiniz.",
      ],
    },
  ],
};

const DOCUMENTS = new Map<string, wire.LegalDocument>([
  ["kvkk", KVKK],
  ["aydinlatma", AYDINLATMA],
]);

// Legal texts are public, as on the web site: no session is asked for.
export const legalRoutes: RoutePlugin = async (app) => {
  app.get<{ Params: { name: string } }>("/:name", { config: { public: true } }, (request, reply) => {
    const doc = DOCUMENTS.get(request.params.name);
    if (!doc) throw new HttpError(404, "DOCUMENT_NOT_FOUND", "Metin bulunamadı.");
    sendJson(reply, 200, doc);
  });
};
