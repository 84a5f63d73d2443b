// fuzz_support.h - what every fuzz target shares: one emulated receiver,
// booted once on a temporary disk with the manual clock, and the checks
// that turn a silent fault into a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace novti_fuzz {

// Boots the receiver (once per process) on a fresh temporary disk that holds
// /ProgramFiles/Settings/NOVTI, and puts the application's state to its
// start values. The disk is removed when the process ends.
void BootOnce();

// Ends one run: the journal records that the run made are dropped, so that
// every heap block a run takes is given back within the run. (libFuzzer scans
// the whole heap for leaks after every input that took more blocks than it
// gave back; a growing journal would make it do so after every input.)
void EndRun();

// Writes `size` bytes as the disk file `diskPath` ("/ProgramFiles/...").
void WriteDiskFile(const char *diskPath, const uint8_t *data, size_t size);
// The whole content of a disk file ("" when it is missing).
std::string ReadDiskFile(const char *diskPath);

// Ends the run with a message on stderr and an abort, which libFuzzer
// records as a crash with the input that caused it.
[[noreturn]] void Fail(const char *what, const std::string &detail = "");

// A field of `size` bytes holds its terminating zero.
bool Terminated(const char *field, size_t size);

// Fails when TAP_MemAlloc memory taken during the run was not given back.
void CheckHeap(uint64_t before, const char *what);

}  // namespace novti_fuzz
