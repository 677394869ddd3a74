import type { DocumentContent } from "./DocumentOverlay";

/** The release notes built into the page, newest version first. */
export const RELEASE_NOTES: DocumentContent = {
  title: "Sürüm Notları",
  sections: [
    {
      heading: "4.11.0",
      body: [
        "Daha akıcı ve tutarlı bir arayüz: düğmeler basıldığında hafifçe küçülür; geçişler ve açılış animasyonları en fazla 0,3 saniye sürer ve Velto mobil uygulamasıyla aynı hareket eğrisini izler. Sistemde hareketi azaltma ayarı açıksa animasyon oynatılmaz.",
        "Erişilebilirlik: klavyeyle gezinirken odaktaki öğe belirgin bir çerçeveyle gösterilir, karşılama mesajı klavyeden kapatılabilir, en küçük yazılar 12 piksele büyütüldü ve değişen sayılar artık titremiyor.",
      ],
    },
    {
      heading: "4.10.0",
      body: [
        "VeltoOS hata raporları: bir cihaz donduğunda ya da çöktüğünde hazırlanan rapor, cihazın bir sonraki oturumunda hesabınıza ulaşır. Onay cihazında Cihazlar sayfası raporun günlüğünü gösterir, kopyalar ve siler; yeni raporlar bir bildirimle duyurulur.",
      ],
    },
    {
      heading: "4.9.1",
      body: [
        "Cihazlar sayfasındaki Education Tahtaları bölümü artık her zaman görünür; bu cihaz onay cihazı değilse ya da hiç tahta yoksa ne yapmanız gerektiğini açıklar.",
      ],
    },
    {
      heading: "4.9.0",
      body: [
        "Education tahtaları: onay cihazında Cihazlar sayfası, okullar için VeltoOS çalıştıran sınıf tahtalarını kurum kodu, sınıf ve kilit durumuyla birlikte listeler. Bir tahtanın şifresi görüntülenip kopyalanabilir.",
      ],
    },
    {
      heading: "4.8.0",
      body: [
        'Bildirimler seçilip silinebilir: "Seç" ile seçime başlanır, Ctrl+A tümünü seçer, Esc seçimden çıkar. Silinen bildirimler web panelinden ve mobil uygulamadan da kalkar.',
        "Bildirim listesi artık daha akıcı kayıyor.",
      ],
    },
    {
      heading: "4.7.1",
      body: [
        "Bu sürüm size otomatik güncellemeyle ulaştı.",
        "Bağlantı yokken başarısız olan güncelleme denetimi artık 6 saat yerine 30 dakika sonra yeniden deneniyor.",
      ],
    },
    {
      heading: "4.7.0",
      body: [
        'Otomatik güncellemeler: yeni sürümler arka planda bulunur, indirilir ve kurulur, ardından "Yeniden başlat" önerilir. Ayarlar\'daki Güncellemeler bölümünden elle de denetleyebilirsiniz.',
        "Güncelleme paketleri imzalıdır; imzası doğrulanamayan bir paket kurulmaz.",
      ],
    },
    {
      heading: "4.6.0",
      body: [
        "Profil resmi: resminiz kenar çubuğunda ve Panel'de görünür. Ayarlar'dan yükleyip kaldırabilirsiniz; aynı resim web panelinde ve mobil uygulamada da kullanılır.",
        "Panel'deki sayaçlar (yeni mail, okunmamış bildirim, bekleyen onay) artık anında güncelleniyor.",
        "Ayarlar'daki sürüm numarası artık sabit bir değer yerine kurulu sürümü gösteriyor.",
      ],
    },
    {
      heading: "4.5.0",
      body: [
        "Başka bir yerde yapılan değişiklikler (okunan, taşınan ya da gönderilen mailler, eklenen ya da kaldırılan cihazlar, yanıtlanan onaylar) burada anında görünür.",
        "Şifreniz başka bir cihazda değiştirildiğinde bu cihaz giriş ekranına döner.",
      ],
    },
    {
      heading: "4.4.0",
      body: [
        "Yeni Bildirimler bölümü (Velto Notify): mailler, yeni cihazların giriş onayları, şifre sıfırlama istekleri ve güvenlik uyarıları tek yerde.",
        "Bildirimler artık 45 saniyede bir sorgulanmak yerine anında gelir; bağlantı koptuğunda kaçırılanlar yeniden bağlanınca tamamlanır.",
        "Başka bir cihazda okuduğunuz bildirimler buradan da temizlenir.",
        "Bir bildirime tıkladığınızda ilgili mesaj ya da onay açılır.",
        "Cihazlar sayfasındaki onay kutusu artık şifre sıfırlama isteklerini de listeliyor.",
      ],
    },
    {
      heading: "4.3.1",
      body: [
        "Üst çubuk, masaüstünün üst paneli gibi ekranın en üstüne tam genişlikte sabitlenebilir; bu özellik eski ayırıp sürükleme özelliğinin yerini aldı.",
        "Dock Modu: sabitlenen çubuk saati, tarihi, Wi-Fi ve pil durumunu gösteren bir sistem çubuğuna dönüşür.",
        "Ayarlar'a yasal metinler, iletişim formu ve sürüm notları eklendi.",
        "Uygulamayı yeniden başlatmak ve web sitesini açmak için kısayollar eklendi.",
        "Kapat düğmesi uygulamayı arka plana gönderir; bildirimler gelmeye devam eder.",
        "Giriş yaptıktan sonra bir karşılama mesajı gösterilir.",
        "Mail gönderimine hız sınırı getirildi.",
        "Cihaz tanıma, animasyon ve performans iyileştirmeleri.",
      ],
    },
    {
      heading: "1.0.0",
      body: [
        "İlk sürüm: Panel, Velto Mail, Cihazlar, Velto Agent ve Güvenlik bölümleri.",
        "Yedi tema, özelleştirilebilir üst çubuk, bildirimler ve duraklatma, sürdürme ve kaldırma destekli indirme yöneticisi.",
        '"Beni Hatırla" ile oturumunuz açık kalır.',
      ],
    },
  ],
};
