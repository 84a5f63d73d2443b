/*
 * hdd.cpp - the toolkit's folder change: HDD_ChangeDir makes an absolute or
 * relative disk folder current by walking it one folder at a time with
 * TAP_Hdd_ChangeDir, and goes back to where it started when a step fails.
 *
 * The firmware cannot tell which folder is current, so the toolkit keeps
 * its own record of it (currentfolder), updated by every HDD_ChangeDir. It
 * is right as long as the application changes folders only through
 * HDD_ChangeDir; it starts at the root, where the firmware starts a TAP.
 * The record lets a failed walk find its way back from wherever it got to.
 */
#include <string.h>

#include "platform/tap.h"

#define HDD_PATH_SIZE 1024
#define HDD_NAME_SIZE 256

/* The current folder as an absolute path: "/" or "/A/B", no trailing "/". */
static char currentfolder[HDD_PATH_SIZE] = "/";

/* NextName: copies the next component of *path into name and moves *path
 * past it; 0 at the end, -1 for a component too long for a name. */
static int32_t NextName(const char **path, char name[HDD_NAME_SIZE]) {
  const char *p = *path;
  size_t length = 0;
  while (*p == '/') p++;
  if (*p == 0) {
    *path = p;
    return 0;
  }
  while (p[length] != 0 && p[length] != '/') length++;
  *path = p + length;
  if (length >= HDD_NAME_SIZE) return -1;
  memcpy(name, p, length);
  name[length] = 0;
  return 1;
}

/* PushName: appends a folder name to an absolute path; 0 when it has no
 * room. */
static int32_t PushName(char *folder, const char *name) {
  size_t length = strlen(folder), add = strlen(name) + (length > 1 ? 1 : 0);
  if (length + add >= HDD_PATH_SIZE) return 0;
  if (length > 1) folder[length++] = '/';
  strcpy(folder + length, name);
  return 1;
}

/* PopName: takes the last folder name off an absolute path; 0 at the root. */
static int32_t PopName(char *folder) {
  char *slash = strrchr(folder, '/');
  if (slash == 0 || folder[1] == 0) return 0;
  if (slash == folder)
    folder[1] = 0;
  else
    *slash = 0;
  return 1;
}

/* ReturnToRecord: walks from the root back to the recorded folder. Should
 * a step fail (the record went stale), the record becomes the folder the
 * walk got to, so that it tells the truth again. */
static void ReturnToRecord(void) {
  char target[HDD_PATH_SIZE];
  char name[HDD_NAME_SIZE];
  const char *rest = target;
  strcpy(target, currentfolder);
  strcpy(currentfolder, "/");
  if (!TAP_Hdd_ChangeDir("/")) return;
  while (NextName(&rest, name) > 0 && TAP_Hdd_ChangeDir(name)) PushName(currentfolder, name);
}

/* HDD_ChangeDir: makes the absolute or relative folder path current; 1 on
 * success, 0 (and the folder it started in current again) on failure. */
int32_t HDD_ChangeDir(const char *path) {
  char walked[HDD_PATH_SIZE];
  char name[HDD_NAME_SIZE];
  const char *rest = path;
  int32_t steps = 0, upward = 0, step, ok = 1;

  if (path == 0 || path[0] == 0) return 0;
  strcpy(walked, currentfolder);
  if (path[0] == '/') {
    if (!TAP_Hdd_ChangeDir("/")) return 0;
    strcpy(walked, "/");
    upward = 1; /* the way back is not a row of ".." */
  }
  while (ok && (step = NextName(&rest, name)) != 0) {
    if (step < 0) {
      ok = 0;
    } else if (strcmp(name, ".") == 0) {
      continue;
    } else if (strcmp(name, "..") == 0) {
      ok = PopName(walked) && TAP_Hdd_ChangeDir("..");
      upward = 1;
    } else {
      ok = PushName(walked, name) && TAP_Hdd_ChangeDir(name);
    }
    if (ok) steps++;
  }
  if (ok) {
    strcpy(currentfolder, walked);
    return 1;
  }
  /* Back to the start: down-only walks retrace their steps, any other walk
   * goes back from the root along the recorded folder. */
  if (upward) {
    ReturnToRecord();
  } else {
    while (steps-- > 0) TAP_Hdd_ChangeDir("..");
  }
  return 0;
}

/* HDD_ResetDir: the record back at the root, where the firmware starts a
 * TAP: a fresh start for the tests and tools (ResetState), declared in
 * their header feeds/twins.h, which the toolkit does not include. */
__attribute__((visibility("hidden"))) void HDD_ResetDir(void) {
  strcpy(currentfolder, "/");
}
