import { useCallback, useEffect, useRef, useState } from "react";
import { useDownloads } from "../downloads";
import {
  attachmentPath,
  BLOCKED_PATH,
  emptyFolderPath,
  listPath,
  messagePath,
  unblockPath,
  UNREAD_COUNT_PATH,
} from "../lib/apiPaths";
import { apiDelete, apiGet, apiPatch, apiPost } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { plainFileName } from "../lib/fileNames";
import { asText, recordsWithIds } from "../lib/serviceText";
import { confirmDialog, saveDialog } from "../lib/shell";
import type { NotificationItem } from "../lib/types";
import { useNotifySubscription } from "../notify/useNotifySubscription";
import { useSignals } from "../notify/useSignals";
import {
  ATTACHMENT_FAILED,
  BLOCKED_LOAD_FAILED,
  DELETE_FAILED,
  DELETE_QUESTION,
  EMPTY_FAILED,
  emptyFolderQuestion,
  FLAG_FAILED,
  LIST_FAILED,
  MOVE_FAILED,
  OPEN_FAILED,
  UNBLOCK_FAILED,
} from "./mailTexts";
import {
  hasFlags,
  isReceivedEntry,
  MAIL_FOLDER_LABELS,
  type BlockedSender,
  type MailAttachment,
  type MailDetail,
  type MailFlag,
  type MailFolder,
  type MailId,
  type MailListItem,
  type ReceivedFolder,
} from "./mailTypes";

export const MAILBOX_SIGNAL_TOPICS: readonly string[] = ["velto_mail.mailbox"];
export const isMailNotification = (item: NotificationItem): boolean => item.application_id === "velto_mail";

/** The readAt of an opened message copied into its list entry (received entries only). */
function withReadAt(list: MailListItem[] | null, id: MailId, readAt: MailListItem["readAt"]): MailListItem[] | null {
  if (list === null || !list.some((item) => item.id === id && isReceivedEntry(item) && item.readAt !== readAt))
    return list;
  return list.map((item) => (item.id === id && isReceivedEntry(item) ? { ...item, readAt } : item));
}

/**
 * The mail view's screen state and operations. Nothing outlives the view: the
 * service holds the mail, and live notifications and signals keep it current.
 */
export function useMailbox(focusMessageId: MailId | null, onFocusHandled: () => void) {
  const { start } = useDownloads();

  const [folder, setFolder] = useState<MailFolder>("INBOX");
  const [list, setList] = useState<MailListItem[] | null>(null);
  const [selectedId, setSelectedId] = useState<MailId | null>(null);
  const [openMessage, setOpenMessage] = useState<MailDetail | null>(null);
  const [search, setSearch] = useState("");
  const [favoritesOnly, setFavoritesOnly] = useState(false);
  const [unreadCount, setUnreadCount] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [composeOpen, setComposeOpen] = useState(false);
  const [blockedOpen, setBlockedOpen] = useState(false);
  const [blocked, setBlocked] = useState<BlockedSender[] | null>(null);

  // Read by operations that outlive the render that started them.
  const query = useRef({ folder, search, favoritesOnly });
  query.current = { folder, search, favoritesOnly };
  const selected = useRef<MailId | null>(null);
  // Answers of a list load or an opening that a newer one replaced are dropped.
  const loadSeq = useRef(0);
  const openSeq = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const select = useCallback((id: MailId | null) => {
    selected.current = id;
    setSelectedId(id);
  }, []);

  const loadUnread = useCallback(async () => {
    try {
      const answer = await apiGet<{ count?: unknown }>(UNREAD_COUNT_PATH);
      if (typeof answer?.count === "number") setUnreadCount(answer.count);
    } catch {
      // The last count stays.
    }
  }, []);

  const loadList = useCallback(async () => {
    const seq = ++loadSeq.current;
    openSeq.current++;
    select(null);
    setOpenMessage(null);
    setError(null);
    const { folder: current, search: text, favoritesOnly: favorites } = query.current;
    try {
      const answer = await apiGet(listPath(current, text, favorites));
      if (seq === loadSeq.current) setList(recordsWithIds<MailListItem>(answer));
    } catch (err) {
      if (seq === loadSeq.current) setError(errorText(err, LIST_FAILED));
    }
  }, [select]);

  const open = useCallback(
    async (id: MailId) => {
      const seq = ++openSeq.current;
      select(id);
      const current = query.current.folder;
      try {
        const detail = await apiGet<MailDetail>(messagePath(current, id));
        if (current !== "SENT") {
          // Fetching the detail is what marks it read on the service.
          void loadUnread();
          setList((items) => withReadAt(items, id, detail?.readAt));
        }
        if (seq === openSeq.current) setOpenMessage(detail);
      } catch (err) {
        if (seq === openSeq.current) setError(errorText(err, OPEN_FAILED));
      }
    },
    [select, loadUnread],
  );

  // Mount, and every change of folder, search text or favourites filter.
  useEffect(() => {
    void loadList();
  }, [folder, search, favoritesOnly, loadList]);

  useEffect(() => {
    void loadUnread();
  }, [loadUnread]);

  const refresh = useCallback(() => {
    void loadUnread();
    // A message being read is never closed by a refresh.
    if (selected.current === null) void loadList();
  }, [loadUnread, loadList]);
  useNotifySubscription(isMailNotification, refresh);
  useSignals(MAILBOX_SIGNAL_TOPICS, refresh);

  // A message handed over by the frame opens in INBOX once a list is there.
  const focusHandled = useRef(onFocusHandled);
  focusHandled.current = onFocusHandled;
  useEffect(() => {
    if (focusMessageId === null || list === null) return;
    if (folder !== "INBOX") {
      setFolder("INBOX");
      return;
    }
    void open(focusMessageId);
    focusHandled.current();
  }, [focusMessageId, list, folder, open]);

  const chooseFolder = useCallback((next: MailFolder) => setFolder(next), []);

  /** Reloads after an operation that changed the folder's contents. */
  const afterChange = useCallback(() => {
    void loadList();
    void loadUnread();
  }, [loadList, loadUnread]);

  const toggleFlag = useCallback(
    async (flag: MailFlag) => {
      const message = openMessage;
      if (message === null || folder === "SENT" || !hasFlags(message)) return;
      const value = !message[flag];
      setOpenMessage((current) =>
        current !== null && current.id === message.id ? { ...current, [flag]: value } : current,
      );
      try {
        await apiPatch(messagePath(folder, message.id), { [flag]: value });
        void loadList();
      } catch (err) {
        setError(errorText(err, FLAG_FAILED));
      }
    },
    [openMessage, folder, loadList],
  );

  const move = useCallback(
    async (target: ReceivedFolder) => {
      const message = openMessage;
      if (message === null || folder === "SENT") return;
      try {
        await apiPatch(messagePath(folder, message.id), { folder: target });
        afterChange();
      } catch (err) {
        setError(errorText(err, MOVE_FAILED));
      }
    },
    [openMessage, folder, afterChange],
  );

  const remove = useCallback(async () => {
    const message = openMessage;
    if (message === null) return;
    try {
      if (!(await confirmDialog(DELETE_QUESTION))) return;
      await apiDelete(messagePath(folder, message.id));
      afterChange();
    } catch (err) {
      setError(errorText(err, DELETE_FAILED));
    }
  }, [openMessage, folder, afterChange]);

  const emptyFolder = useCallback(async () => {
    if (folder === "SENT") return;
    try {
      if (!(await confirmDialog(emptyFolderQuestion(MAIL_FOLDER_LABELS[folder])))) return;
      await apiPost(emptyFolderPath(folder), null);
      afterChange();
    } catch (err) {
      setError(errorText(err, EMPTY_FAILED));
    }
  }, [folder, afterChange]);

  const download = useCallback(
    async (attachment: MailAttachment) => {
      try {
        // The sender names the file, the user places it: the suggestion is a
        // plain name in the dialog's own folder, never a path.
        const name = plainFileName(asText(attachment.filename));
        const savePath = await saveDialog(name === "" ? {} : { defaultPath: name });
        if (!savePath) return;
        await start(
          attachmentPath(attachment.id),
          savePath,
          name === "" ? savePath.slice(savePath.lastIndexOf("/") + 1) : name,
        );
      } catch (err) {
        setError(errorText(err, ATTACHMENT_FAILED));
      }
    },
    [start],
  );

  const openBlocked = useCallback(async () => {
    setBlockedOpen(true);
    try {
      setBlocked(recordsWithIds<BlockedSender>(await apiGet(BLOCKED_PATH)));
    } catch (err) {
      setError(errorText(err, BLOCKED_LOAD_FAILED));
    }
  }, []);

  const unblock = useCallback(async (id: MailId) => {
    try {
      await apiDelete(unblockPath(id));
      setBlocked((current) => (current === null ? current : current.filter((sender) => sender.id !== id)));
    } catch (err) {
      setError(errorText(err, UNBLOCK_FAILED));
    }
  }, []);

  // A send may finish after the form, or the whole view, has closed.
  const onSent = useCallback(() => {
    if (mounted.current && query.current.folder === "SENT") void loadList();
  }, [loadList]);

  return {
    folder,
    list,
    selectedId,
    openMessage,
    search,
    favoritesOnly,
    unreadCount,
    error,
    composeOpen,
    blockedOpen,
    blocked,
    chooseFolder,
    setSearch,
    setFavoritesOnly,
    open,
    toggleFlag,
    move,
    remove,
    emptyFolder,
    download,
    openBlocked,
    closeBlocked: useCallback(() => setBlockedOpen(false), []),
    unblock,
    openCompose: useCallback(() => setComposeOpen(true), []),
    closeCompose: useCallback(() => setComposeOpen(false), []),
    onSent,
  };
}

export type Mailbox = ReturnType<typeof useMailbox>;
