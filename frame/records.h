// Records shared between the module and its host. Their layouts are fixed by
// the host interface of the 32-bit host; the offsets are asserted when this
// header is compiled for a 32-bit target (the CI compiles it with -m32).
// On 64-bit builds pointers and handles are wider and the records grow, but
// every field keeps its name, so nothing outside this header depends on an
// offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/call_convention.h"
#include "frame/host/win32.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
#define TSY_LAYOUT_32 1
#else
#define TSY_LAYOUT_32 0
#endif

struct SoundData;
struct QuickCache;

// Host progress callback handed to the long-running kernel services.
using ProgressCallbackFn = int32_t(TSY_CALL*)(int32_t code, uint32_t value);

// The entry procedure of one command of the effect table.
using EffectProcFn = int32_t(TSY_CALL*)(SoundData* sound);

// One open sound as the host hands it to an effect. Only the named fields
// are used by the module; the rest belongs to the host.
struct SoundData {
  uint32_t hostReserved0;
  HWND hwndOwner;  // 4
  uint8_t hostReserved1[40 - 4 - sizeof(HWND)];
  uint32_t sampleRate;     // 40
  uint32_t channels;       // 44
  uint32_t bitsPerSample;  // 48
  uint32_t hostReserved2[2];
  uint32_t length;  // 60: frames
  uint32_t hostReserved3[5];
  uint32_t graphChannel;  // 84
  int32_t timeFormat;     // 88
  uint32_t hostReserved4;
  uint32_t cursorPos;   // 96
  uint32_t cursorMark;  // 100: 0xFFFFFFFF when only a cursor is set
  uint32_t hostReserved5[10];
  double tempo;            // 144: beats per minute
  uint32_t timeSignature;  // 152: high 16 bits are beats per measure
  uint32_t hostReserved6[6];
  HANDLE regionList;  // 180
  uint8_t hostReserved7[188 - 180 - sizeof(HANDLE)];
  const uint8_t* samplerChunk;  // 188: RIFF "smpl" chunk body, or null
  uint8_t hostReserved8[208 - 188 - sizeof(void*)];
  int32_t channelSelect;  // 208: 0 left (or mono), 1 right, 2 both
  int32_t selStart;       // 212
  int32_t selEnd;         // 216: inclusive
  uint32_t dataOffset;    // 220
  uint8_t hostReserved9[404 - 224];
  uint8_t flags;   // 404
  // Bit 7 of flags: a command that changes the length or rate leaves the
  // region list and loops as they are (no FixListsAndLoops).
  static constexpr uint8_t kFlagNoListFix = 0x80;
  uint8_t flags2;  // 405
  uint8_t hostReserved10[2];
  uint32_t resultFlags;  // 408
  uint8_t hostReserved11[668 - 412];
  char tempFileName[260];  // 668
  uint8_t hostReserved12[1996 - 928];
  int16_t* cacheData;    // 1996: the sample window
  uint32_t cacheSize;    // 2000: bytes
  uint32_t cacheFirst;   // 2004: byte position of the first sample held
  uint32_t cacheLast;    // 2008: byte position of the last sample held
  uint32_t cacheDirty;   // 2012
  void* hostDocument;    // 2016: the host's own object behind this record
};

// A second, independent sample window on the same sound. The module keeps
// the storage; the host fills it in AllocQC.
struct QuickCache {
  uint32_t hostReserved0;
  uint32_t dirty;     // 4
  uint32_t channels;  // 8
  uint32_t first;     // 12: byte position of the first sample held
  uint32_t last;      // 16: byte position of the last sample held
  int16_t* buffer;    // 20
  uint8_t hostReserved1[164 - 20 - sizeof(int16_t*)];
  uint8_t fellBack;  // 164: set by the module when an inline read fell back
  uint8_t hostReserved2[3];
  void* hostWindow;  // 168: the host's window object
};

// Unit of the host's undo log.
struct UndoRecord {
  uint32_t kind;
  uint32_t start;
  uint32_t count;
};

// How a length change moved positions; read by FixListsAndLoops.
struct ListFixRecord {
  int32_t mode;        // 0
  uint32_t start;      // 4: first frame of the changed range
  uint32_t count;      // 8: frames in the range before the change
  uint32_t reserved;   // 12
  double ratio;        // 16
  int32_t shift;       // 24: signed frame shift for everything after the range
};

// A region handed to the host's edlAddEntry.
struct RegionEntry {
  uint32_t words[15];
};

// The block the module hands to the host's preset dialog.
struct PresetDialogBlock {
  uint32_t size;        // 0: 396 on the 32-bit host
  uint32_t dialogFlags; // 4
  HINSTANCE instance;   // 8
  uint32_t templateId;  // 12
  DLGPROC dialogProc;   // 16
  SoundData* sound;     // 20: word 5
  uint32_t paramSize;   // 24
  void* params;         // 28: word 7, the live parameter block
  SoundData* preview;   // 32: word 8, filled by the host
  uint32_t zero36[4];   // 36 to 51
  const char* format;     // 52
  const char* storeName;  // 56
  const char* effectName; // 60
  uint32_t zero64;        // 64
  uint32_t helpId;        // 68
  char presetName[324];   // 72 to 395
};

// One row of the effect table.
struct EffectEntry {
  uint32_t flags;
  EffectProcFn entry;
  uint32_t menu;
  const char* text;
  const char* subtext;
  uint32_t ordinal;
  uint32_t description;
  uint32_t help;
  uint32_t reserved[3];
};

// The descriptor returned by message 100.
struct PlugInDescriptor {
  uint32_t size;
  uint32_t reserved4;
  char tag[4];
  uint32_t version;
  uint32_t version2;
  uint32_t reserved20;
  uint32_t reserved24;
  uint32_t constant10;
  uint32_t reserved32;
  uint32_t word36;
  uint32_t effectCount;
  const EffectEntry* effects;
};

#if TSY_LAYOUT_32
static_assert(offsetof(SoundData, hwndOwner) == 4);
static_assert(offsetof(SoundData, sampleRate) == 40);
static_assert(offsetof(SoundData, channels) == 44);
static_assert(offsetof(SoundData, bitsPerSample) == 48);
static_assert(offsetof(SoundData, length) == 60);
static_assert(offsetof(SoundData, graphChannel) == 84);
static_assert(offsetof(SoundData, timeFormat) == 88);
static_assert(offsetof(SoundData, cursorPos) == 96);
static_assert(offsetof(SoundData, cursorMark) == 100);
static_assert(offsetof(SoundData, tempo) == 144);
static_assert(offsetof(SoundData, timeSignature) == 152);
static_assert(offsetof(SoundData, regionList) == 180);
static_assert(offsetof(SoundData, samplerChunk) == 188);
static_assert(offsetof(SoundData, channelSelect) == 208);
static_assert(offsetof(SoundData, selStart) == 212);
static_assert(offsetof(SoundData, selEnd) == 216);
static_assert(offsetof(SoundData, dataOffset) == 220);
static_assert(offsetof(SoundData, flags) == 404);
static_assert(offsetof(SoundData, flags2) == 405);
static_assert(offsetof(SoundData, resultFlags) == 408);
static_assert(offsetof(SoundData, tempFileName) == 668);
static_assert(offsetof(SoundData, cacheData) == 1996);
static_assert(offsetof(SoundData, cacheSize) == 2000);
static_assert(offsetof(SoundData, cacheFirst) == 2004);
static_assert(offsetof(SoundData, cacheLast) == 2008);
static_assert(offsetof(SoundData, cacheDirty) == 2012);

static_assert(offsetof(QuickCache, dirty) == 4);
static_assert(offsetof(QuickCache, channels) == 8);
static_assert(offsetof(QuickCache, first) == 12);
static_assert(offsetof(QuickCache, last) == 16);
static_assert(offsetof(QuickCache, buffer) == 20);
static_assert(offsetof(QuickCache, fellBack) == 164);

static_assert(sizeof(UndoRecord) == 12);
static_assert(offsetof(ListFixRecord, start) == 4);
static_assert(offsetof(ListFixRecord, count) == 8);
static_assert(offsetof(ListFixRecord, ratio) == 16);
static_assert(offsetof(ListFixRecord, shift) == 24);
static_assert(sizeof(RegionEntry) == 60);

static_assert(sizeof(PresetDialogBlock) == 396);
static_assert(offsetof(PresetDialogBlock, dialogFlags) == 4);
static_assert(offsetof(PresetDialogBlock, instance) == 8);
static_assert(offsetof(PresetDialogBlock, templateId) == 12);
static_assert(offsetof(PresetDialogBlock, dialogProc) == 16);
static_assert(offsetof(PresetDialogBlock, sound) == 20);
static_assert(offsetof(PresetDialogBlock, paramSize) == 24);
static_assert(offsetof(PresetDialogBlock, params) == 28);
static_assert(offsetof(PresetDialogBlock, preview) == 32);
static_assert(offsetof(PresetDialogBlock, format) == 52);
static_assert(offsetof(PresetDialogBlock, storeName) == 56);
static_assert(offsetof(PresetDialogBlock, effectName) == 60);
static_assert(offsetof(PresetDialogBlock, helpId) == 68);
static_assert(offsetof(PresetDialogBlock, presetName) == 72);

static_assert(sizeof(EffectEntry) == 44);
static_assert(offsetof(EffectEntry, entry) == 4);
static_assert(offsetof(EffectEntry, menu) == 8);
static_assert(offsetof(EffectEntry, text) == 12);
static_assert(offsetof(EffectEntry, subtext) == 16);
static_assert(offsetof(EffectEntry, ordinal) == 20);
static_assert(offsetof(EffectEntry, description) == 24);
static_assert(offsetof(EffectEntry, help) == 28);

static_assert(sizeof(PlugInDescriptor) == 48);
static_assert(offsetof(PlugInDescriptor, tag) == 8);
static_assert(offsetof(PlugInDescriptor, version) == 12);
static_assert(offsetof(PlugInDescriptor, constant10) == 28);
static_assert(offsetof(PlugInDescriptor, word36) == 36);
static_assert(offsetof(PlugInDescriptor, effectCount) == 40);
static_assert(offsetof(PlugInDescriptor, effects) == 44);
#endif
