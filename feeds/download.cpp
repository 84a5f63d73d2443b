/*
 * download.cpp - the feed download cycle: ReceiveRSS walks the feed list,
 * RSStoArray downloads one feed with wget and hands the text to the parser,
 * stripfilename splits an address. The search also keeps each feed's
 * failure counter, switches feeds that keep failing off and on again, and
 * tells its progress and failures through the hooks its caller supplies
 * (SetSearchHooks), which show them.
 *
 * wget runs without a shell, from an argument vector, and writes to a file
 * whose name the application chooses: a feed address is outside input and
 * must neither run a command nor name a file on the disk.
 */
#include <string.h>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Defines */

#define PROGRAMFILES "/ProgramFiles"
#define DOWNLOADFILE "novti.dl"

/* A feed larger than this is not parsed: one hostile feed must not take
 * the receiver's memory. wget may write one byte more, so that a file of
 * that length shows the download was larger. */
#define MAXDOWNLOAD (4u * 1024u * 1024u)

/* Sizes of the working texts of one download. */
#define FOLDERSIZE 256
#define FILESIZE 256
#define QUERYSIZE 512
#define ADDRESSSIZE 512

/* [SECTION] Static variables and functions */

/* NoProgress, NoFailure, NoReadFailure, NoEnd - the hooks of a search that
 * shows nothing. */
static void NoProgress(int32_t feed, int32_t feeds, int mode) {}
static void NoFailure(int feedNumber, int32_t status) {}
static void NoReadFailure(const char *file) {}
static void NoEnd(void) {}
static const SearchHooks silent = {NoProgress, NoFailure, NoReadFailure, NoEnd};

/* What the searches tell their progress and failures to. */
static const SearchHooks *hooks = &silent;

/* LoadFailed - the notice for a failed download, only after a success. */
static int LoadFailed(int feedIndex, int32_t status) {
  lastdownload = DOWNLOAD_FAILED;
  laststatus = status;
  if (feedlist[feedIndex].failures == 0) hooks->loadFailed(feedIndex + 1, status);
  return 0;
}

/* AddressFailed - an address that cannot be fetched fails as a download
 * whose wget never ran. */
static int AddressFailed(int feedIndex) {
  LoadFailed(feedIndex, -1);
  lastdownload = DOWNLOAD_ADDRESS;
  return 0;
}

/* ReadFailed - the notice for a download that cannot be read; always shown. */
static int ReadFailed(const char *file) {
  lastdownload = DOWNLOAD_UNREADABLE;
  hooks->readFailed(file);
  return 0;
}

/* CopyBounded - copies n characters into dst of dstSize bytes; 0 when they
 * do not fit (dst is then cut, but the caller does not use it). */
static int CopyBounded(char *dst, size_t dstSize, const char *src, size_t n) {
  int fits = n < dstSize;
  if (!fits) n = dstSize - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
  return fits;
}

/* SplitAddress - stripfilename with the sizes checked: 0 when the address
 * has no "/" or a part does not fit its working text. */
static int SplitAddress(char *url, char *folder, char *file, char *query) {
  stripfilename(url, folder, file, query);
  const char *slash = strrchr(url, '/');
  if (slash == 0) return 0;
  const char *name = slash + 1;
  const char *mark = strchr(name, '?');
  size_t namelength = mark != 0 ? (size_t)(mark - name) : strlen(name);
  size_t querylength = mark != 0 ? strlen(mark + 1) : 0;
  return (size_t)(slash - url) < FOLDERSIZE && namelength < FILESIZE && querylength < QUERYSIZE;
}

/* RunWget - one wget run into the download file, which no earlier run may
 * have left; wget's exit status. */
static int32_t RunWget(const char *const *args) {
  /* wget's time limit holds for each of resolving, connecting and every
   * read, so a server that sends a byte now and then keeps it running; the
   * wall limit covers all three with room to spare, and then ends it. */
  uint32_t maxseconds = 3u * (uint32_t)(timeout + 1) + 5u;
  /* wget -O appends nothing and keeps no old name, but a file left by an
   * earlier run that ended early must not be read as this feed. Deleted
   * without asking first: a link left in its place (which the disk does not
   * let the TAP look at) goes too, so wget never writes through it. */
  TAP_Hdd_Delete(DOWNLOADFILE);
  return TAP_Proc_Run(PROGRAMFILES, args, MAXDOWNLOAD + 1u, maxseconds);
}

/* [SECTION] Global functions */

/* SetSearchHooks - the hooks of every search from now on. */
void SetSearchHooks(const SearchHooks *searchhooks) {
  hooks = searchhooks != 0 ? searchhooks : &silent;
}

/* stripfilename - splits url at its last "/" into folder and file, and the
 * file at its first "?" into file and query; a leading "feed://" becomes
 * "http://". */
void stripfilename(char *url, char *folder, char *file, char *query) {
  /* Only the scheme is rewritten, never the words inside a query; the
   * changed address stays in the feed list entry. */
  if (strncmp(url, "feed://", 7) == 0) {
    memcpy(url, "http://", 7);
    TAP_Print("feed address rewritten: %s", url);
  }
  folder[0] = file[0] = query[0] = 0;
  const char *slash = strrchr(url, '/');
  if (slash == 0) {
    CopyBounded(file, FILESIZE, url, strlen(url));
    return;
  }
  CopyBounded(folder, FOLDERSIZE, url, (size_t)(slash - url));
  const char *name = slash + 1;
  const char *mark = strchr(name, '?');
  if (mark == 0) {
    CopyBounded(file, FILESIZE, name, strlen(name));
  } else {
    CopyBounded(file, FILESIZE, name, (size_t)(mark - name));
    CopyBounded(query, QUERYSIZE, mark + 1, strlen(mark + 1));
  }
}

/* ReportResult - the feed report's result for how the download ended. */
static int32_t ReportResult(void) {
  switch (lastdownload) {
    case DOWNLOAD_PARSED:
      return FEEDREPORT_PARSED;
    case DOWNLOAD_FAILED:
      return FEEDREPORT_DOWNLOAD;
    case DOWNLOAD_ADDRESS:
      return FEEDREPORT_ADDRESS;
    case DOWNLOAD_UNREADABLE:
      return FEEDREPORT_UNREADABLE;
    case DOWNLOAD_TOOLARGE:
      return FEEDREPORT_TOOLARGE;
    default:
      break;
  }
  switch (lastparse) {
    case PARSE_BADXML:
      return FEEDREPORT_BADXML;
    case PARSE_TOOCOSTLY:
      return FEEDREPORT_TOOCOSTLY;
    case PARSE_ENCODING:
      return FEEDREPORT_ENCODING;
    case PARSE_NOMEMORY:
      return FEEDREPORT_NOMEMORY;
    default:
      return FEEDREPORT_NOTAFEED;
  }
}

/* ReportFeed - tells the firmware how one feed's download and parse went:
 * its result, the items stored from storeIndex on and the feed's name,
 * which the first of them carries. */
static void ReportFeed(const char *url, int feedIndex, int storeIndex, int mode) {
  TAP_FeedReport report;
  int32_t items = availablefeeds - storeIndex;
  report.feedIndex = feedIndex;
  report.mode = mode;
  report.result = ReportResult();
  report.status = lastdownload == DOWNLOAD_FAILED ? laststatus : 0;
  report.items = items > 0 ? items : 0;
  report.url = url;
  report.name = items > 0 ? Feed[storeIndex].source : "";
  report.detail = report.result == FEEDREPORT_ENCODING ? lastread.declared : "";
  TAP_Feed_Report(&report);
}

/* FetchFeed - the download and parse of RSStoArray, without its report. */
static int FetchFeed(char *url, int feedIndex, int mode) {
  char folder[FOLDERSIZE];
  char file[FILESIZE];
  char query[QUERYSIZE];
  char address[ADDRESSSIZE];
  char timeoutword[32];

  lastdownload = DOWNLOAD_NONE;
  laststatus = 0;
  HDD_ChangeDir(PROGRAMFILES);
  if (!SplitAddress(url, folder, file, query)) return AddressFailed(feedIndex);
  if (query[0] == 0) {
    if (!CopyBounded(address, sizeof address, url, strlen(url))) return AddressFailed(feedIndex);
  } else {
    TAP_SPrint(address, "%s/%s", folder, file);
  }
  TAP_SPrint(timeoutword, "--timeout=%d", (int)(timeout + 1));

  /* "--" ends the options: no address can be read as one. The server's
   * answers go to wget's output only (--server-response), where the
   * firmware reads the status line; the download and the exit status stay
   * as they are. */
  const char *getargs[] = {"wget", "-t",         "1",  timeoutword, "--server-response",
                           "-O",   DOWNLOADFILE, "--", address,     0};
  const char *postargs[] = {"wget",        "-t",  "1",  timeoutword,  "--server-response",
                            "--post-data", query, "-O", DOWNLOADFILE, "--",
                            address,       0};

  const char *retryargs[] = {"wget", "-t",         "1",  timeoutword, "--server-response",
                             "-O",   DOWNLOADFILE, "--", url,         0};

  int32_t status = RunWget(query[0] == 0 ? getargs : postargs);
  /* A server that serves the feed to GET only refuses the POST with an
   * error answer (wget's 8): the whole address is fetched once more as a
   * GET, and the two runs count as one download. */
  if (status == 8 && query[0] != 0) status = RunWget(retryargs);
  laststatus = status;

  TYPE_File *handle = TAP_Hdd_Exist(DOWNLOADFILE) ? TAP_Hdd_Fopen(DOWNLOADFILE) : 0;
  uint32_t length = handle != 0 ? TAP_Hdd_Flen(handle) : 0;
  if (handle != 0 && length > MAXDOWNLOAD) {
    /* wget was stopped at the size limit, or the file is simply too big. */
    TAP_Hdd_Fclose(handle);
    TAP_Hdd_Delete(DOWNLOADFILE);
    ReadFailed(file);
    lastdownload = DOWNLOAD_TOOLARGE;
    return 0;
  }
  if (status != 0) {
    if (handle != 0) TAP_Hdd_Fclose(handle);
    if (TAP_Hdd_Exist(DOWNLOADFILE)) TAP_Hdd_Delete(DOWNLOADFILE);
    return LoadFailed(feedIndex, status);
  }
  if (handle == 0) return ReadFailed(file);

  char *text = FeedBuffer(0, length);
  uint32_t got = 0;
  if (text != 0 && length > 0) got = TAP_Hdd_Fread(text, 1, length, handle);
  TAP_Hdd_Fclose(handle);
  TAP_Hdd_Delete(DOWNLOADFILE);
  if (text == 0) return ReadFailed(file);
  text[got] = 0;

  int result = ParseFeed(text, got, url, mode);
  lastdownload = result ? DOWNLOAD_PARSED : DOWNLOAD_UNUSABLE;
  return result;
}

/* RSStoArray - downloads one feed and parses it into Feed from storeIndex on;
 * 1 when parsed, 0 when it could not be downloaded, read or used. Either
 * way the firmware hears how it went. */
int RSStoArray(char *url, int feedIndex, int storeIndex, int mode) {
  int result = FetchFeed(url, feedIndex, mode);
  ReportFeed(url, feedIndex, storeIndex, mode);
  return result;
}

/* ReceiveRSS - one search over the feed list: mode 0 stores every item,
 * mode 1 only the new ones. */
void ReceiveRSS(int mode) {
  availablefeeds = 0;
  /* A feed that this search does not reach, or that gives nothing, has
   * no items: the feed keys pass it. */
  for (int32_t i = 0; i < availablelists && i < MAXLISTS; i++) feedlist[i].firstItem = -1;

  for (int32_t i = 0; i < availablelists && i < MAXLISTS; i++) {
    FeedListEntry *entry = &feedlist[i];
    hooks->progress(i, availablelists, mode);

    if (strcmp(entry->enabled, "0") == 0) {
      /* Switched off: by the menu for good, or by three failures for three
       * searches, after which the feed comes back with the count 2. */
      if (entry->failures >= 3) entry->failures++;
      if (entry->failures == 6) {
        entry->failures = 2;
        strcpy(entry->enabled, "1");
      }
    } else {
      int32_t first = availablefeeds;
      if (RSStoArray(entry->url, i, availablefeeds, mode)) {
        entry->failures = 0;
      } else {
        entry->failures++;
        if (entry->failures == 3) strcpy(entry->enabled, "0");
      }
      if (availablefeeds > first) entry->firstItem = first;
    }
    if (availablefeeds >= MAXFEEDS) break;
  }

  hooks->done();
  if (count >= COUNTWRAP) count = 0;
}

/* [SECTION] Hook of the feed check tools (feeds/twins.h) */

/* LastDownload - how the last RSStoArray ended, and wget's exit status. */
int LastDownload(int32_t *status) {
  if (status != 0) *status = laststatus;
  return lastdownload;
}
