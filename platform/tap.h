/*
 * tap.h - the receiver's plug-in API as the application sees it.
 *
 * This header is the only door between the application (app/, feeds/, osd/,
 * settings/ and the toolkit in platform/) and the firmware. The firmware (on
 * these machines the emulated receiver in receiver/) implements every TAP_*
 * operation declared here and calls the entry points declared at the end.
 * The application includes nothing else of the firmware, so it stays
 * portable to the receiver's 32-bit MIPS processor.
 *
 * The header is C++ only: the application is C++20, and every declaration
 * of the platform has C linkage (TAP_EXTERN_C), as the firmware's has.
 *
 * Index:
 *   [SECTION] Types, events and keys
 *   [SECTION] Images (ImageHeader, compression method 2)
 *   [SECTION] Fonts (font table types of the toolkit)
 *   [SECTION] Firmware operations (TAP_*)
 *   [SECTION] Operations this platform adds to the firmware's (TAP_*)
 *   [SECTION] Toolkit (FM_*, Str*, HDD_ChangeDir)
 *   [SECTION] Plug-in identification and entry points
 */
#ifndef NOVTI_PLATFORM_TAP_H
#define NOVTI_PLATFORM_TAP_H

#include <stddef.h>
#include <stdint.h>

#define TAP_EXTERN_C extern "C"

/* ------------------------------------------------------------------------ */
/* [SECTION] Types, events and keys                                          */
/* ------------------------------------------------------------------------ */

/* Event codes; only the low 16 bits of an event code are significant. */
#define EVT_IDLE 0x0000u
#define EVT_KEY 0x0100u
#define EVT_HOSTMENU 0x0B00u /* host-menu launcher; param1 = sub-command */

/* The fifteen remote-control keys the application uses (param1 of EVT_KEY).
 * The comment gives the role on the ticker / in the settings menu. */
#define RKEY_Ticker 0x10021u   /* show / hide the ticker */
#define RKEY_Info 0x10014u     /* open / close the info window */
#define RKEY_Ok 0x1001Eu       /* info page cyclic / confirm */
#define RKEY_PageDown 0x1001Du /* info page forward / row down */
#define RKEY_PageUp 0x10012u   /* info page back / row up */
#define RKEY_Exit 0x10017u     /* close */
#define RKEY_VolUp 0x10015u    /* next item / increase value */
#define RKEY_VolDown 0x1000Fu  /* previous item / decrease value */
#define RKEY_Forward 0x10043u  /* next feed */
#define RKEY_Rewind 0x10041u   /* previous feed */
#define RKEY_Menu 0x1001Cu     /* open / close the settings menu */
#define RKEY_Up 0x10045u       /* row up */
#define RKEY_Down 0x10046u     /* row down */
#define RKEY_Right 0x10047u    /* increase value */
#define RKEY_Left 0x10048u     /* decrease value */

/* The state pair TAP_GetState reports while the firmware shows plain TV. */
#define STATE_Normal 0u
#define SUBSTATE_Normal 0x1Fu

/* Region flags of TAP_Osd_Create: an ordinary plane, and the plane of the
 * notice line, which the firmware composites above every ordinary one. */
#define OSD_Flag_Plane 0x2000u
#define OSD_Flag_Top 2u

/* Attributes of TAP_Hdd_Create. */
#define ATTR_NORMAL 0xD0u
#define ATTR_FOLDER 0xE0u

/* System variable of TAP_GetSystemVar: the on-screen language; LAN_German is
 * the only value the application distinguishes. */
#define SYSVAR_OsdLan 1
#define LAN_English 0
#define LAN_German 2

/* Opaque file handle of the disk operations. */
typedef struct TYPE_File TYPE_File;

/* ------------------------------------------------------------------------ */
/* [SECTION] Images                                                          */
/* ------------------------------------------------------------------------ */

/*
 * ImageHeader: the picture header TAP_Osd_PutGd takes. On the receiver's
 * 32-bit processor it is exactly 16 bytes; on a 64-bit host the data pointer
 * is 8 bytes wide and the header grows accordingly.
 *
 * dataFormat:  0 = 2 bytes per pixel, ARGB4444 (a 16-bit little-endian word,
 *                  alpha in bits 12..15, red 8..11, green 4..7, blue 0..3;
 *                  a 4-bit value v stands for the 8-bit value v * 17)
 *              1 = 4 bytes per pixel, ARGB8888 (a 32-bit little-endian word,
 *                  alpha in the top byte)
 * compression: 2 = the run-length method below (the only one defined)
 * size:        uncompressed pixel data in bytes = width * height * bpp
 *
 * Compression method 2: the pixels, row by row from the top left, as a
 * sequence of packets. Each packet starts with a control byte c:
 *   c < 0x80   literal packet: c + 1 pixels follow, each bpp bytes
 *   c >= 0x80  run packet: one pixel of bpp bytes follows; it stands for
 *              c - 0x7F consecutive pixels (1 to 128)
 * Pixels are stored little-endian. The packets decode to exactly `size`
 * bytes; a stream that ends early or runs past `size` is malformed and the
 * firmware draws nothing of it.
 *
 * TAP_Osd_PutGd's last argument: 0 copies the pixels, alpha included, into
 * the region; 1 blends them by their alpha over the region's pixels.
 */
typedef struct {
  uint8_t version;           /* 1 */
  uint8_t reserved;          /* 0 */
  uint8_t dataFormat;        /* 0 or 1, see above */
  uint8_t compressionMethod; /* 2 */
  const uint8_t *data;       /* compressed pixel data (the ...Cpm array) */
  uint32_t size;             /* uncompressed bytes */
  uint16_t width;
  uint16_t height;
} ImageHeader;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ImageHeader) == 16, "ImageHeader must be 16 bytes on a 32-bit target");
#endif

#define GD_FORMAT_ARGB4444 0
#define GD_FORMAT_ARGB8888 1
#define GD_COMPRESSION_RLE 2

/* ------------------------------------------------------------------------ */
/* [SECTION] Fonts                                                           */
/* ------------------------------------------------------------------------ */

/*
 * A font of the toolkit: 191 glyphs, index g for byte b:
 *   b in 0x20..0x7E -> g = b - 0x20        (0 .. 94)
 *   b in 0xA0..0xFF -> g = b - 0xA0 + 95   (95 .. 190)
 * Glyph g is a cell of glyphs[g].width x height coverage bytes (0 = empty,
 * 255 = full foreground), row by row, starting at bitmap[glyphs[g].offset].
 * The cell width is also the advance.
 */
#define FM_GLYPH_COUNT 191

typedef struct {
  uint16_t width;  /* cell width and advance in pixels */
  uint32_t offset; /* first coverage byte of the cell in the bitmap */
} FM_GlyphInfo;

typedef struct {
  const char *name;           /* "13", "14", "19": shown in the journal */
  uint16_t height;            /* cell height in pixels */
  uint16_t glyphCount;        /* FM_GLYPH_COUNT */
  const FM_GlyphInfo *glyphs; /* the glyph table */
  const uint8_t *bitmap;      /* the glyph bitmap */
} FM_Font;

/* ------------------------------------------------------------------------ */
/* [SECTION] Firmware operations                                             */
/* ------------------------------------------------------------------------ */

/* Regions: rectangles of the 720x576 screen, each with its own pixels and
 * origin, composited in creation order; 0xFFFF is "no region". Drawing
 * outside a region is clipped. Nothing drawn is visible before
 * TAP_Osd_Sync. Operations that can fail return 1 or 0 unless said. */
#define OSD_NoRegion 0xFFFFu
TAP_EXTERN_C uint16_t TAP_Osd_Create(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t lutIdx,
                                     uint32_t flag);
TAP_EXTERN_C int32_t TAP_Osd_Delete(uint16_t rgn);
TAP_EXTERN_C int32_t TAP_Osd_PutGd(uint16_t rgn, int32_t x, int32_t y, const ImageHeader *gd,
                                   int32_t sprite);
TAP_EXTERN_C int32_t TAP_Osd_FillBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                     uint32_t color);
TAP_EXTERN_C int32_t TAP_Osd_DrawRectangle(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w,
                                           uint32_t h, uint32_t thickness, uint32_t color);
/* A filled box with a one-pixel 3-D frame: top and left edge in frame1,
 * bottom and right edge in frame2, the inside in fill. */
TAP_EXTERN_C int32_t TAP_Osd_Draw3dBoxFill(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w,
                                           uint32_t h, uint32_t frame1, uint32_t frame2,
                                           uint32_t fill);
/* One line of text in the firmware's own font between x and maxX. The
 * trailing arguments are font type, font size, dot flag and alignment; the
 * firmware knows one font and one size and takes alignment 0 left, 1 centre,
 * 2 right; any other value counts as left. */
TAP_EXTERN_C int32_t TAP_Osd_PutS(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX,
                                  const char *str, uint32_t fgColor, uint32_t bgColor,
                                  uint8_t fntType, uint8_t fntSize, uint8_t bDot, uint8_t align);
TAP_EXTERN_C void TAP_Osd_Sync(void);

/* Firmware screen elements 0, 1 and 2: off (0) or on (1). */
TAP_EXTERN_C int32_t TAP_SysOsdControl(uint32_t element, uint32_t onOff);

/* Key routing: ExitNormal holds the firmware's own key handling off,
 * EnterNormal gives it back. */
TAP_EXTERN_C void TAP_ExitNormal(void);
TAP_EXTERN_C void TAP_EnterNormal(void);

/* Events. A generated event reaches TAP_EventHandler later, as an event of
 * its own. */
TAP_EXTERN_C int32_t TAP_GenerateEvent(uint16_t evtCode, uint32_t param1, uint32_t param2);
TAP_EXTERN_C void TAP_GetState(uint32_t *state, uint32_t *subState);

/* Disk. Names are relative to the current folder and never leave the disk.
 * TAP_Hdd_ChangeDir takes one step: a folder name in the current folder,
 * ".." (fails at the root) or "/" (the root). Fopen opens an existing file
 * for reading and writing at its start, or returns 0. Fread and Fwrite
 * return the number of whole blocks transferred. */
TAP_EXTERN_C int32_t TAP_Hdd_ChangeDir(const char *dir);
TAP_EXTERN_C int32_t TAP_Hdd_Exist(const char *name);
TAP_EXTERN_C int32_t TAP_Hdd_Create(const char *name, uint8_t attr);
TAP_EXTERN_C int32_t TAP_Hdd_Delete(const char *name);
TAP_EXTERN_C TYPE_File *TAP_Hdd_Fopen(const char *name);
TAP_EXTERN_C uint32_t TAP_Hdd_Fread(void *buf, uint32_t blksize, uint32_t blk, TYPE_File *file);
TAP_EXTERN_C uint32_t TAP_Hdd_Fwrite(const void *buf, uint32_t blksize, uint32_t blk,
                                     TYPE_File *file);
TAP_EXTERN_C uint32_t TAP_Hdd_Flen(TYPE_File *file);
TAP_EXTERN_C void TAP_Hdd_Fclose(TYPE_File *file);

/* Memory: the firmware tracks every block and reports leaks when the TAP
 * ends. TAP_MemAlloc returns 0 when no memory can be had. */
TAP_EXTERN_C void *TAP_MemAlloc(uint32_t size);
TAP_EXTERN_C int32_t TAP_MemFree(void *addr);
TAP_EXTERN_C void TAP_MemCpy(void *dst, const void *src, uint32_t size);
TAP_EXTERN_C void TAP_MemSet(void *dst, uint8_t value, uint32_t size);

/* Time: hundredths of a second, unsigned, wrapping. */
TAP_EXTERN_C uint32_t TAP_GetTick(void);

/* System variables (SYSVAR_OsdLan). */
TAP_EXTERN_C int32_t TAP_GetSystemVar(int32_t varId);

/* Formatting like sprintf, always bounded by the destination's size and
 * always zero-terminated; returns the length written. TAP_SPrint takes the
 * size of a char array itself (it is written over TAP_SNPrint, below); for
 * other destinations call TAP_SNPrint. */
TAP_EXTERN_C int32_t TAP_SNPrint(char *dst, uint32_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
template <size_t N, typename... Args>
inline int32_t TAP_SPrint(char (&dst)[N], const char *fmt, Args... args) {
  return TAP_SNPrint(dst, (uint32_t)N, fmt, args...);
}

/* Unloads the application after the current event. */
TAP_EXTERN_C void TAP_Exit(void);

/* ------------------------------------------------------------------------ */
/* [SECTION] Operations this platform adds to the firmware's                 */
/* ------------------------------------------------------------------------ */

/* What the firmware's list lacks and the application needs: pixel access
 * for the toolkit's fonts, the text journal, an atomic rename, a read-only
 * open and a whole-file save for the settings files, bounded formatting
 * and a diagnostics line, a process call without a shell, the uptime file,
 * and the report of each feed's download. A port to another receiver
 * implements these over what its firmware has. */

/* Pixel access: a box of ARGB8888 pixels, row by row, for the toolkit's
 * text drawing and for moving a piece of an image already drawn (the info
 * window's rule). Parts outside the region are skipped (GetBox leaves them
 * 0). */
TAP_EXTERN_C int32_t TAP_Osd_GetBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                    uint32_t *data);
TAP_EXTERN_C int32_t TAP_Osd_PutBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                    const uint32_t *data);
/* Width and height of a region; 0 when the region does not exist. */
TAP_EXTERN_C int32_t TAP_Osd_GetRegionSize(uint16_t rgn, uint32_t *w, uint32_t *h);
/* The firmware's text journal: the toolkit reports each line of text it has
 * drawn (x and maxX as passed, left = first column drawn, width = width
 * drawn, height = the font's cell height, the text as drawn in ISO 8859-1,
 * fontName the font's name as the journal shows it). A receiver without a
 * journal ignores it. */
TAP_EXTERN_C void TAP_Osd_NoteText(uint16_t rgn, int32_t x, int32_t y, int32_t maxX, int32_t left,
                                   int32_t width, int32_t height, const char *text,
                                   uint32_t fgColor, uint32_t bgColor, const char *fontName);

/* Disk: renames a file of the current folder, replacing an existing file
 * of the new name in one step. */
TAP_EXTERN_C int32_t TAP_Hdd_Rename(const char *oldName, const char *newName);
/* Disk: opens an existing plain file of the current folder for reading
 * only, at its start, or returns 0; a file that may be read but not written
 * opens here, not with TAP_Hdd_Fopen. Fwrite on the handle fails. */
TAP_EXTERN_C TYPE_File *TAP_Hdd_FopenRead(const char *name);
/* Disk: saves `length` bytes as the file `name` of the current folder. They
 * go to a temporary file of this save's own, which is written whole and
 * flushed to the disk, then renamed over `name` in one step, so a reader
 * finds the old file or the new one, never a part of either, and two saves
 * at once each leave a whole file. The rename is made under the folder's
 * save lock, which other programs that change files of the folder hold for
 * their whole change. A file that is not a plain file or may not be written
 * (no write permission) is never replaced. 1 when `name` holds the bytes;
 * on 0 it is as it was and no temporary file is left. */
TAP_EXTERN_C int32_t TAP_Hdd_SaveFile(const char *name, const void *data, uint32_t length);

/* One line for the firmware's journal (diagnostics, never shown on screen). */
TAP_EXTERN_C void TAP_Print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Processes. Runs argv[0] with the arguments argv[1..] (argv ends with a
 * null pointer) in the disk folder `folder` and waits for it; no shell ever
 * sees the words. A bare program name is first looked for as a file in that
 * folder, else among the firmware's own programs. maxFileBytes limits every
 * file the program writes (0: no limit), maxSeconds its whole run time
 * (0: none). Result: the exit status 0..255, 128 + n when it was ended by
 * signal n (also when a limit ended it), -1 when it could not be started. */
TAP_EXTERN_C int32_t TAP_Proc_Run(const char *folder, const char *const argv[],
                                  uint32_t maxFileBytes, uint32_t maxSeconds);

/* The host path of the file that tells the time since boot ("/proc/uptime"
 * on a receiver; the emulated receiver gives its own). */
TAP_EXTERN_C const char *TAP_GetUptimeFile(void);

/* Feed reports: after each feed's download and parse the application tells
 * the firmware how it went, once per feed and search, so that the
 * firmware's front ends can show each feed's health: its name, the items
 * the search took, its result. The firmware adds what only it saw: what
 * the download's program said of the server (its status line, how the
 * connection failed). A receiver without such front ends ignores it. */
#define FEEDREPORT_PARSED 0     /* read as a feed (it may have given no items) */
#define FEEDREPORT_DOWNLOAD 1   /* the download failed: status is wget's result */
#define FEEDREPORT_ADDRESS 2    /* the address cannot be fetched (no "/", a part too long) */
#define FEEDREPORT_UNREADABLE 3 /* the downloaded file could not be read */
#define FEEDREPORT_TOOLARGE 4   /* the download was larger than its limit */
#define FEEDREPORT_NOTAFEED 5   /* not RSS, RDF or Atom */
#define FEEDREPORT_BADXML 6     /* not well-formed XML */
#define FEEDREPORT_TOOCOSTLY 7  /* refused before parsing: it would cost too much */
#define FEEDREPORT_ENCODING 8   /* it declares an encoding that is not read (detail) */
#define FEEDREPORT_NOMEMORY 9   /* no memory for the parse */
typedef struct {
  int32_t feedIndex;  /* the feed's place in the feed list, from 0 */
  int32_t mode;       /* 0 a full search (every item), 1 an update search (new ones) */
  int32_t result;     /* FEEDREPORT_* */
  int32_t status;     /* FEEDREPORT_DOWNLOAD: what TAP_Proc_Run gave for wget */
  int32_t items;      /* the items this search took from the feed */
  const char *url;    /* the address as fetched */
  const char *name;   /* the feed's name (its channel title); "" when no item told it */
  const char *detail; /* FEEDREPORT_ENCODING: the encoding's name; else "" */
} TAP_FeedReport;
TAP_EXTERN_C void TAP_Feed_Report(const TAP_FeedReport *report);

/* ------------------------------------------------------------------------ */
/* [SECTION] Toolkit (compiled into the application, platform/)              */
/* ------------------------------------------------------------------------ */

/* Draws one line of ISO 8859-1 text (the drawing contract: whole-character
 * clipping at maxX, ellipsis, align 0 left / 1 centre / 2 right, bgColor
 * alpha 0 blends over the region, else fills a box one pixel higher than the
 * cell first). Returns the width drawn in pixels. */
TAP_EXTERN_C int32_t FM_PutString(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX,
                                  const char *text, uint32_t fgColor, uint32_t bgColor,
                                  const FM_Font *font, uint8_t ellipsis, uint8_t align);
/* Sum of the widths of the text's drawable characters. */
TAP_EXTERN_C int32_t FM_GetStringWidth(const char *text, const FM_Font *font);
/* ISO 8859-1 to UTF-8 in place; the buffer must hold twice the text. */
TAP_EXTERN_C void StrMkUTF8(char *text);
/* UTF-8 to one byte per character (two-byte sequences only), from src into
 * dst of dstSize bytes, cut and zero-terminated. */
TAP_EXTERN_C void StrToISO(const char *src, char *dst, uint32_t dstSize);
/* Makes an absolute ("/ProgramFiles/Settings") or relative ("Settings/NOVTI")
 * disk folder current; 1 on success. On failure the current folder is
 * unchanged. */
TAP_EXTERN_C int32_t HDD_ChangeDir(const char *path);

/* ------------------------------------------------------------------------ */
/* [SECTION] Plug-in identification and entry points                         */
/* ------------------------------------------------------------------------ */

/* The header block the firmware checks before it loads a TAP. */
#define TAP_HEADER_MAGIC "TMS-TAP"
#define TAP_API_VERSION 0x00010000u
typedef struct {
  char magic[8];       /* TAP_HEADER_MAGIC, zero-padded */
  uint32_t apiVersion; /* TAP_API_VERSION the TAP was built against */
  uint32_t headerSize; /* sizeof(TAP_HeaderBlock) = 32 */
  uint8_t reserved[16];
} TAP_HeaderBlock;
static_assert(sizeof(TAP_HeaderBlock) == 32, "the header block is 32 bytes");

TAP_EXTERN_C const char __tap_program_name__[64];
TAP_EXTERN_C const char __tap_description__[128];
TAP_EXTERN_C const char __tap_author_name__[64];
TAP_EXTERN_C const char __tap_etc_str__[64];
TAP_EXTERN_C const uint32_t __tap_ud__;
TAP_EXTERN_C const TAP_HeaderBlock __tap_Header__;

typedef int32_t (*TAP_MainFn)(void);
typedef uint32_t (*TAP_EventHandlerFn)(uint32_t event, uint32_t param1, uint32_t param2);
typedef struct {
  TAP_MainFn main;
  TAP_EventHandlerFn eventHandler;
} TAP_EntrySlots;

TAP_EXTERN_C int32_t __TAP_Init_(TAP_EntrySlots *slots);
TAP_EXTERN_C int32_t TAP_Main(void);
TAP_EXTERN_C uint32_t TAP_EventHandler(uint32_t event, uint32_t param1, uint32_t param2);

#endif
