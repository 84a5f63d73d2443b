// mips_sizes_test.cpp - the layouts the receiver's 32-bit MIPS processor
// depends on, checked at compile time: the cross build (tools/mips-test)
// fails here when a record would not match the bytes of its file or the
// image header would not be the firmware's 16 bytes.
#include <cstddef>
#include <cstdint>

#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
// The firmware reads images through this header: 16 bytes, the data
// pointer at 4.
static_assert(sizeof(ImageHeader) == 16, "ImageHeader is 16 bytes on a 32-bit target");
static_assert(offsetof(ImageHeader, data) == 4 && offsetof(ImageHeader, size) == 8 &&
                  offsetof(ImageHeader, width) == 12 && offsetof(ImageHeader, height) == 14,
              "ImageHeader fields at 0, 4, 8, 12 and 14");
#endif

#if defined(__mips__)
static_assert(sizeof(void *) == 4, "the receiver's processor is 32-bit");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the receiver's processor is little-endian");
#endif

// The records, on every target.
static_assert(sizeof(NewsItem) == 10752 && offsetof(NewsItem, text) == 256 &&
                  offsetof(NewsItem, source) == 10496,
              "NewsItem: title 256, text 10240, source 256");
static_assert(sizeof(FeedListEntry) == 1036 && offsetof(FeedListEntry, firstItem) == 1024 &&
                  offsetof(FeedListEntry, enabled) == 1028 &&
                  offsetof(FeedListEntry, failures) == 1032,
              "FeedListEntry: url 1024, firstItem, enabled 4, failures");
static_assert(sizeof(OptionsRecord) == 128 && offsetof(OptionsRecord, timeout) == 7 &&
                  offsetof(OptionsRecord, reserved) == 8,
              "OptionsRecord: eight option bytes, then 120 zero bytes");
static_assert(sizeof(NewsSignature) == 8, "NewsSignature: two 32-bit sums");
static_assert(sizeof(TAP_HeaderBlock) == 32, "the plug-in header block is 32 bytes");
