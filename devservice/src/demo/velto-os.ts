import type { AuthState } from "../store/auth-state.js";
import type { VeltoOsState } from "../store/velto-os-state.js";

const IHSAN = "ihsan@velto.example";
const ZEYNEP = "zeynep@velto.example";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** Velto Store catalogue: the same for every account. */
const CATALOGUE = [
  {
    packageName: "velto-ofis",
    description: "Belge, tablo ve sunum hazırlamak için ofis paketi.",
    version: "5.2.1",
    architecture: "x86_64",
    sizeBytes: 184_500_000,
  },
  {
    packageName: "velto-muzik",
    description: "Çevrimdışı çalma listeleri ve podcast desteğiyle müzik çalar.",
    version: "2.8.0",
    architecture: "x86_64",
    sizeBytes: 42_300_000,
  },
  {
    packageName: "geogebra-egitim",
    description: "Geometri ve cebir derslerinde etkileşimli çizimler.",
    version: "6.0.4",
    architecture: "x86_64",
    sizeBytes: 96_800_000,
  },
  {
    packageName: "kod-atolyesi",
    description: "Öğrenciler için blok tabanlı programlama ortamı.",
    version: "1.4.2",
    architecture: "aarch64",
    sizeBytes: 2_500_000,
  },
  {
    packageName: "ekran-kaydedici",
    description: "Ders anlatımlarını sesle birlikte kaydeder.",
    version: "3.1.0",
    architecture: "x86_64",
    sizeBytes: 18_700_000,
  },
  {
    packageName: "sozluk-tr-en",
    description: "Türkçe-İngilizce sözlük; internet olmadan da çalışır.",
    version: "2024.11",
    architecture: "noarch",
    sizeBytes: 0,
  },
];

const PANIC_LOG = [
  "[ 8123.441203] Kernel panic - not syncing: Fatal exception in interrupt",
  "[ 8123.441210] CPU: 3 PID: 0 Comm: swapper/3 Tainted: G        W  6.6.12-velto #1",
  "[ 8123.441214] Hardware name: Velto Computer VC-14/VC-14, BIOS 1.08 07/11/2024",
  "[ 8123.441219] Call Trace:",
  "[ 8123.441222]  <IRQ>",
  "[ 8123.441225]  dump_stack_lvl+0x48/0x70",
  "[ 8123.441231]  panic+0x118/0x2f0",
  "[ 8123.441236]  iwl_pcie_irq_handler+0x2c4/0x810 [iwlwifi]",
  "[ 8123.441244]  __handle_irq_event_percpu+0x4a/0x180",
  "[ 8123.441249]  </IRQ>",
  "[ 8123.441252] Kernel Offset: 0x1a000000 from 0xffffffff81000000",
  "[ 8123.441256] ---[ end Kernel panic - not syncing: Fatal exception in interrupt ]---",
].join("\n");

const WATCHDOG_LOG = [
  'velto-watchdog: "Velto Tarayıcı" (pid 4127) 30 saniyedir yanıt vermiyor',
  "velto-watchdog: ana iş parçacığı yığını:",
  "  #0  0x00007f3a1c2b4e2d in futex_wait () from /usr/lib/libc.so.6",
  "  #1  0x00007f3a1c2a91f0 in pthread_mutex_lock () from /usr/lib/libc.so.6",
  "  #2  0x000055d4e1a0c3b1 in CacheStore::flush() at cache_store.cc:412",
  "  #3  0x000055d4e1a07a22 in TabManager::closeTab(int) at tab_manager.cc:208",
  "velto-watchdog: süreç sonlandırıldı (SIGABRT), rapor gönderildi",
].join("\n");

const EXCEPTION_LOG = [
  "Machine check: Processor context corrupt",
  "Unhandled exception: General protection fault at 0xffffffffc08a51d0",
  "RIP: 0010:velto_gpu_submit+0x1d0/0x3a0 [velto_gpu]",
  "RSP: 0018:ffffb4a1c0e4bd48 EFLAGS: 00010246",
  "RAX: 0000000000000000 RBX: ffff9a3e4c2d8000 RCX: 0000000000000001",
  "Modules linked in: velto_gpu snd_hda_intel btusb uvcvideo",
  "Sürücü yeniden başlatıldı; ekran 4 saniye boyunca kapalı kaldı.",
].join("\n");

/** VeltoOS devices, crash reports, boards, installations and pending password resets of the demo accounts. */
export function seedDemoVeltoOs(os: VeltoOsState, auth: AuthState, nowMs: number): void {
  const ago = (ms: number) => new Date(nowMs - ms).toISOString();

  const apps = CATALOGUE.map((app) => os.addApp(app));
  const app = (name: string) => apps.find((a) => a.packageName === name)!;

  // İhsan: a paired home computer and a laptop whose agent was never paired.
  const home = os.addDevice({
    accountAddress: IHSAN,
    deviceName: "Ev Bilgisayarı",
    osName: "Velto OS 4.2",
    agentPaired: true,
    lastAgentSeenAt: ago(12 * MINUTE),
  });
  os.addDevice({
    accountAddress: IHSAN,
    deviceName: "Çalışma Dizüstü",
    osName: "Velto OS 4.1",
    agentPaired: false,
    lastAgentSeenAt: null,
  });
  os.addActivity(home, app("velto-ofis"), "REMOTE_INSTALL", "SUCCESS", {
    requestedAt: ago(3 * DAY),
    completedAt: ago(3 * DAY - 4 * MINUTE),
  });
  os.addActivity(home, app("velto-muzik"), "AGENT_REPORT", "SUCCESS", {
    requestedAt: ago(2 * DAY),
    completedAt: ago(2 * DAY - MINUTE),
  });
  os.addActivity(home, app("ekran-kaydedici"), "REMOTE_INSTALL", "FAILED", {
    requestedAt: ago(5 * HOUR),
    completedAt: ago(5 * HOUR - 2 * MINUTE),
  });
  os.addCrashReport({
    accountAddress: IHSAN,
    title: "Velto Tarayıcı yanıt vermedi",
    kind: "watchdog",
    deviceName: "Ev Bilgisayarı",
    version: "4.2.0",
    createdAt: ago(6 * HOUR),
    cpu: "Velto V2 Pro (8 çekirdek)",
    log: WATCHDOG_LOG,
  });
  os.addCrashReport({
    accountAddress: IHSAN,
    title: "Beklenmedik yeniden başlatma",
    kind: "panic",
    deviceName: "Çalışma Dizüstü",
    version: "4.1.3",
    createdAt: ago(4 * DAY),
    cpu: null,
    log: PANIC_LOG,
  });
  auth.createPasswordReset(IHSAN, "Velto Tablet", "88.247.12.90", nowMs - 25 * MINUTE);

  // Zeynep: her school laptop, a tablet and the classroom boards she looks after.
  const laptop = os.addDevice({
    accountAddress: ZEYNEP,
    deviceName: "Zeynep'in Dizüstü",
    osName: "Velto OS Education 4.2",
    agentPaired: true,
    lastAgentSeenAt: ago(3 * MINUTE),
  });
  const tablet = os.addDevice({
    accountAddress: ZEYNEP,
    deviceName: "Okul Tableti",
    osName: "Velto OS 4.0",
    agentPaired: true,
    lastAgentSeenAt: ago(2 * DAY),
  });
  os.addDevice({
    accountAddress: ZEYNEP,
    deviceName: "Eski Bilgisayar",
    osName: "Velto OS 3.9",
    agentPaired: false,
    lastAgentSeenAt: null,
  });
  os.addActivity(laptop, app("geogebra-egitim"), "AGENT_REPORT", "SUCCESS", {
    requestedAt: ago(6 * DAY),
    completedAt: ago(6 * DAY - 3 * MINUTE),
  });
  os.addActivity(tablet, app("kod-atolyesi"), "REMOTE_INSTALL", "QUEUED", { requestedAt: ago(40 * MINUTE) });
  os.addCrashReport({
    accountAddress: ZEYNEP,
    title: "Ekran sürücüsü hatası",
    kind: "exception",
    deviceName: "Zeynep'in Dizüstü",
    version: "4.2.0",
    createdAt: ago(9 * HOUR),
    cpu: "Velto V2 (4 çekirdek)",
    log: EXCEPTION_LOG,
  });
  os.addBoard({
    accountAddress: ZEYNEP,
    sinif: "11-B",
    kurumKodu: "974512",
    locked: true,
    deviceName: "11-B Akıllı Tahta",
    lastSeenAt: ago(35 * MINUTE),
    password: "Tahta-11B-2024",
  });
  os.addBoard({
    accountAddress: ZEYNEP,
    sinif: "Fizik Laboratuvarı",
    kurumKodu: "974512",
    locked: false,
    deviceName: "Fizik Lab Tahtası",
    lastSeenAt: ago(3 * HOUR),
    password: "fz42",
  });
  os.addBoard({
    accountAddress: ZEYNEP,
    sinif: "",
    kurumKodu: "",
    locked: false,
    deviceName: "Yeni Tahta",
    lastSeenAt: ago(2 * DAY),
    password: null,
  });
  auth.createPasswordReset(ZEYNEP, "Okul Bilgisayarı", null, nowMs - 50 * MINUTE);
}
